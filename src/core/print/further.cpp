/*
 * Builds, sends and reads the extra requests that complete a document's header record with print
 * settings, payments and balances. needsHeader tells the sending-ahead code which requests can go
 * out before the header is read, and furtherPayload builds the payload for both that code and the
 * pipeline's own call. runFurther then picks the handler, which writes into the open record in
 * HeaderWork. A handler returns false once a refusal is logged, while a value that does not read
 * fails the job through take.
 */
#include "core/print/further.h"

#include <cassert>

namespace tarnvel::print {

namespace read = api::read;

namespace {

    void setAmount(MemTable& table, std::string_view field, Currency value)
    {
        take(table.setCurrency(field, value));
    }

    Currency amountOf(const Json& object, std::string_view key) { return take(read::amount(object, key)); }
    std::string textOf(const Json& object, std::string_view key) { return take(read::text(object, key)); }

    // The lists are built with a comma after each entry, so "A:60,B:20," becomes "A:60,B:20". An
    // empty list stays empty, and only one comma is removed.
    std::string withoutLastComma(std::string text)
    {
        if (!text.empty() && text.back() == ',')
            text.pop_back();
        return text;
    }

    // Handlers call this before they read any value, so that a server error ends the document with
    // the kind's own word instead of failing on a missing key.
    bool refused(PrinterDeps& deps, Further kind, const Json& answer)
    {
        if (!read::hasSyserror(answer))
            return false;
        deps.log.myShowAndSCROLL(furtherInfo(kind).failWord, "+");
        return true;
    }

    Json request(PrinterDeps& deps, Further kind, const api::PayloadBuilder& payload)
    {
        return callApi(deps, furtherInfo(kind).action, payload);
    }

    bool printSettings(PrinterDeps& deps, HeaderWork& work)
    {
        const Json answer = request(deps, Further::PrintSettings, furtherPayload(Further::PrintSettings, work));
        if (refused(deps, Further::PrintSettings, answer))
            return false;
        const Result<std::string> result = read::text(answer, "result");
        // Not passed through take: a result that is absent or does not read counts as a refusal,
        // just like any text other than "1".
        if (!result || *result != "1") {
            deps.log.myShowAndSCROLL(PrintSettingsRefusedWord, "+");
            return false;
        }
        // Types whose templates have no custom page header and footer only check the answer.
        if (!work.table.fieldIndex("自定义页眉"))
            return true;
        // Both keys are optional, and a missing one leaves its field as it is. Only the header
        // field was tested above; the footer field is taken to exist along with it.
        if (read::has(answer, "PRTHEADER"))
            take(work.table.setText("自定义页眉", customHeaderText(textOf(answer, "PRTHEADER"))));
        if (read::has(answer, "PRTFOOTER"))
            take(work.table.setText("自定义页脚", customFooterText(textOf(answer, "PRTFOOTER"))));
        return true;
    }

    // The purchase payments: the allowance ("*") apart, the others listed and summed.
    bool purchasePayments(PrinterDeps& deps, HeaderWork& work)
    {
        const Json answer = request(deps, Further::WareinPay, furtherPayload(Further::WareinPay, work));
        if (refused(deps, Further::WareinPay, answer))
            return false;
        std::string text;
        Currency paid;
        for (const Json& payment : listObjects(answer, "rows")) {
            // The allowance goes to its own field and stays out of both the list and the sum.
            // Without such a row the field is not written here.
            if (textOf(payment, "PAYNO") == "*") {
                setAmount(work.table, "折让金额", amountOf(payment, "CURR"));
                continue;
            }
            text += textOf(payment, "PAYNAME") + ":" + textOf(payment, "CURR") + ",";
            paid = paid + amountOf(payment, "CURR");
        }
        // With CHECKCURR 100 and payments of 60 and 20, the paid amount is 80 and 20 stays on
        // account. An allowance row does not change either figure.
        const Currency settled = amountOf(work.header, "CHECKCURR");
        take(work.table.setText("结算方式", withoutLastComma(std::move(text))));
        setAmount(work.table, "付款金额", paid);
        setAmount(work.table, "挂账金额", settled - paid);
        // Kept for the PayBalNoteno request, which needs this sum and does not get it from its own
        // answer.
        work.paid = paid;
        return true;
    }

    bool balance(PrinterDeps& deps, HeaderWork& work, Further kind)
    {
        const Json answer = request(deps, kind, furtherPayload(kind, work));
        if (refused(deps, kind, answer))
            return false;
        const Currency curr = amountOf(answer, "CURR");
        // The two kinds asked by time give the balance before this document, so their answer goes
        // straight into the previous-balance field. PayBalNoteno gives the balance after it.
        if (kind != Further::PayBalNoteno) {
            setAmount(work.table, "上次欠款", curr);
            return true;
        }
        setAmount(work.table, "累计欠款", curr);
        // A purchase receipt works the balance before it back from the one after it.
        if (work.table.fieldIndex("付款金额"))
            setAmount(work.table, "上次欠款", curr + work.paid - amountOf(work.header, "CHECKCURR"));
        return true;
    }

    // The wholesale account summary. A return note shows its payments with the sign reversed
    // (money paid back), as the shortest decimal text.
    bool wholesaleSummary(PrinterDeps& deps, HeaderWork& work, Further kind)
    {
        const Json answer = request(deps, kind, furtherPayload(kind, work));
        if (refused(deps, kind, answer))
            return false;
        setAmount(work.table, "挂账金额", amountOf(answer, "QKCURR"));
        setAmount(work.table, "累计欠款", amountOf(answer, "BALCURR"));
        setAmount(work.table, "上次欠款", amountOf(answer, "BALCURR0"));
        setAmount(work.table, "折让金额", amountOf(answer, "FREECURR"));
        std::string text;
        for (const Json& payment : listObjects(answer, "PAYLIST")) {
            // The allowance was already written from FREECURR, so its row is left out of the list.
            if (textOf(payment, "PAYNO") == "*")
                continue;
            const std::string amount = kind == Further::RefundoutPay ? (-amountOf(payment, "CURR")).toString()
                                                                      : textOf(payment, "CURR");
            text += textOf(payment, "PAYNAME") + ":" + amount + ",";
        }
        take(work.table.setText("结算方式", withoutLastComma(std::move(text))));
        return true;
    }

    // Unlike the purchase and wholesale lists, this one has no special case for "*": each row is
    // listed, and nothing is summed.
    bool retailPayments(PrinterDeps& deps, HeaderWork& work)
    {
        const Json answer = request(deps, Further::WaresalePay, furtherPayload(Further::WaresalePay, work));
        if (refused(deps, Further::WaresalePay, answer))
            return false;
        std::string text;
        for (const Json& payment : listObjects(answer, "rows"))
            text += textOf(payment, "PAYNAME") + ":" + textOf(payment, "CURR") + ",";
        take(work.table.setText("结算方式", withoutLastComma(std::move(text))));
        return true;
    }

} // namespace

// Must agree with furtherPayload: a kind that reads the header there has to return true here,
// because the first round passes a null header for those that return false. PrintSettings depends
// on the type, as only some types send a house id.
bool needsHeader(Further kind, const DocumentType& type)
{
    switch (kind) {
    case Further::PrintSettings:
        return type.printSettingsHouseid;
    case Further::PayBalTime:
    case Further::IncomeBalTime:
    case Further::WareoutPay:
    case Further::RefundoutPay:
        return true;
    case Further::WareinPay:
    case Further::PayBalNoteno:
    case Further::WaresalePay:
        return false;
    }
    // Reached only by a value outside the enum; waiting for the header is then the answer that
    // never leads to a null one.
    return true;
}

api::PayloadBuilder furtherPayload(Further kind, const DocumentType& type, const Json* header, std::string_view noteno)
{
    // The cases below dereference header without a test of their own, and the assert is gone when
    // NDEBUG is defined, so callers have to ask needsHeader first.
    assert(header || !needsHeader(kind, type));
    api::PayloadBuilder payload;
    switch (kind) {
    case Further::PrintSettings:
        payload.bare("progid", type.progid);
        if (type.printSettingsHouseid)
            payload.bare("houseid", bareText(*header, "HOUSEID"));
        break;
    case Further::PayBalTime:
        payload.bare("provid", bareText(*header, "PROVID"));
        break;
    case Further::IncomeBalTime:
        payload.bare("custid", bareText(*header, "CUSTID"));
        break;
    case Further::WareoutPay:
    case Further::RefundoutPay:
        payload.str("noteno", noteno);
        payload.bare("houseid", bareText(*header, "HOUSEID"));
        break;
    case Further::WareinPay:
    case Further::PayBalNoteno:
    case Further::WaresalePay:
        payload.str("noteno", noteno);
        break;
    }
    return payload;
}

// Used once the header is read, so it can pass the object for each kind, including those that
// ignore it.
api::PayloadBuilder furtherPayload(Further kind, const HeaderWork& work)
{
    return furtherPayload(kind, work.type, &work.header, work.noteno);
}

bool runFurther(PrinterDeps& deps, Further kind, HeaderWork& work)
{
    switch (kind) {
    case Further::PrintSettings:
        return printSettings(deps, work);
    case Further::WareinPay:
        return purchasePayments(deps, work);
    case Further::PayBalTime:
    case Further::PayBalNoteno:
    case Further::IncomeBalTime:
        return balance(deps, work, kind);
    case Further::WareoutPay:
    case Further::RefundoutPay:
        return wholesaleSummary(deps, work, kind);
    case Further::WaresalePay:
        return retailPayments(deps, work);
    }
    // For a value outside the enum the document ends here without a word in the log.
    return false;
}

std::string customHeaderText(std::string_view text) { return replaceAll(text, "&nbsp;", " "); }

std::string customFooterText(std::string_view text)
{
    // The order matters: in "<br/>&nbsp;x" the break is not followed by a plain space, so it stays
    // and the result is "<br/> x". Replacing "&nbsp;" first would turn it into a carriage return.
    return replaceAll(replaceAll(text, "<br/> ", "\r"), "&nbsp;", " ");
}

} // namespace tarnvel::print

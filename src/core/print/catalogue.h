#pragma once

#include "core/memtable/memtable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The document catalogue: what differs between document types, as data. One pipeline per layout
// runs every type from these descriptions; code per type exists only for the further requests,
// whose computations really differ (payment texts, balances).
namespace tarnvel::print {

// How a field's value is taken from its JSON object.
enum class Reading {
    Noteno,       // the job's document number, not a response value
    Text,         // JSON string contents; other values their compact JSON text; null empty
    Amount,       // four-decimal fixed point, lenient
    AmountText,   // an amount written as its shortest decimal text
    Integer,      // whole number, halves to even, lenient
    DateTime,     // server date-time, strict
    QuantityText, // text into a number field: empty leaves it null, else a decimal number
    LineMarks,    // text with every "<br/> " turned into a carriage return
    Computed,     // filled by a further request of the type, not from the object
};

struct FieldSpec {
    std::string name; // the caption the templates use, character for character
    FieldKind kind = FieldKind::Text;
    int width = 0;   // text fields only
    std::string key; // member of the JSON object; empty for Noteno and Computed
    Reading reading = Reading::Text;
    bool optional = false; // written only when the key is present (null counts as present)

    FieldDef def() const { return FieldDef { name, kind, width }; }
};

// The requests a type makes between its header and its detail pages, in catalogue order.
enum class Further {
    PrintSettings, // getprintcsx: result check, custom page header and footer
    PayBalTime,    // getpaybaltimex: supplier balance before a purchase order
    WareinPay,     // getwareinpayx: purchase payment list
    PayBalNoteno,  // getpaybalnotenox: supplier balance after a purchase document
    WareoutPay,    // getwareoutpayex: wholesale account summary
    RefundoutPay,  // getrefundoutpayex: wholesale return account summary, amounts reversed
    IncomeBalTime, // getincomebaltimex: customer balance before an order
    WaresalePay,   // getwaresalepayx: retail payment list
};

struct FurtherInfo {
    Further kind;
    std::string_view action;
    std::string_view failWord; // appended when the answer carries "syserror"
};

const FurtherInfo& furtherInfo(Further kind);
// "err1.2 ": the print settings answered, but not with result "1".
inline constexpr std::string_view PrintSettingsRefusedWord = "err1.2 ";

enum class Layout {
    Standard,   // one detail record per article, colour and size; prt_<progid>.fr5
    SizeAcross, // one detail record per article and colour with fifteen size slots; prth_
};

struct DocumentType {
    std::int64_t progid = 0;
    std::string caption; // the design menu entry's caption
    Layout layout = Layout::Standard;
    std::string headerAction;
    std::string fieldlist;   // sent exactly as written
    bool showbalcurr = false; // header request asks for the balance
    std::vector<FieldSpec> header;
    // Header members read by the further requests without a field of their own.
    std::vector<std::string> headerKeys;
    std::vector<Further> further;
    std::string detailTable; // empty: header only
    std::vector<FieldSpec> detail;
    bool sendsHzfs = true;            // detail pages carry the aggregation choice
    bool printSettingsHouseid = true; // getprintcsx carries the header's HOUSEID
    bool retailWords = false;         // a failed page appends "err4", failed output "err5"
};

// The fifteen types of the standard layout, and the eleven with a size-across layout.
const std::vector<DocumentType>& standardCatalogue();
const std::vector<DocumentType>& sizeAcrossCatalogue();
// Nothing for a program id without a description in that layout.
const DocumentType* findDocumentType(Layout layout, std::int64_t progid);

// The template file name of a type in a layout: "prt_1302.fr5", "prth_1302.fr5".
std::string templateFileName(Layout layout, std::int64_t progid);

// The number of size slots of the size-across layout: "尺码1".."尺码15", "数量1".."数量15".
inline constexpr int SizeSlots = 15;

} // namespace tarnvel::print

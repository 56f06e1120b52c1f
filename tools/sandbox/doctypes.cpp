#include "tools/sandbox/doctypes.h"

namespace tarnvel::sandbox {

const std::vector<DocType>& docTypes()
{
    static const std::vector<DocType> types {
        { 1607, "SK", "getincomecurrbyidx", "", false, Trade::Money },
        { 1601, "FK", "getpaycurrbyidx", "", false, Trade::Money, false, true },
        { 1501, "PD", "gettempcheckhbyidx", "tempcheckm", true, Trade::StockCount },
        { 1402, "DC", "getallotouthbyidx", "allotoutm", true, Trade::Transfer },
        { 1403, "DR", "getallotinhbyidx", "allotinm", true, Trade::Transfer },
        { 1101, "CD", "getprovorderhbyidx", "provorderm", true, Trade::Purchase, false, true },
        { 1102, "CR", "getwareinhbyidx", "wareinm", true, Trade::Purchase, false, true },
        { 1103, "CT", "getwareinhbyidx", "wareinm", true, Trade::Purchase, true, true },
        { 1309, "PH", "getwarepeihbyidx", "warepeim", true, Trade::Wholesale },
        { 1302, "PF", "getwareouthbyidx", "wareoutm", true, Trade::Wholesale },
        { 1303, "PT", "getwareouthbyidx", "wareoutm", true, Trade::Wholesale, true },
        { 1308, "TS", "getrefundaskhbyidx", "refundoutm", true, Trade::Wholesale },
        { 1301, "KD", "getcustorderhbyidx", "custorderm", true, Trade::Wholesale },
        { 1201, "LS", "getwaresalehbyidx", "wareoutm", false, Trade::Retail },
        { 1210, "SC", "getshopsalehbyidx", "shopsalem", false, Trade::Retail },
    };
    return types;
}

const DocType* docType(std::int64_t progid)
{
    for (const DocType& t : docTypes())
        if (t.progid == progid)
            return &t;
    return nullptr;
}

namespace {

    bool is(std::int64_t progid, Trade trade)
    {
        const DocType* t = docType(progid);
        return t && t->trade == trade;
    }

} // namespace

bool isRetail(std::int64_t progid)
{
    return is(progid, Trade::Retail);
}

bool isWholesale(std::int64_t progid)
{
    return is(progid, Trade::Wholesale);
}

bool isPurchase(std::int64_t progid)
{
    return is(progid, Trade::Purchase);
}

bool isReturn(std::int64_t progid)
{
    const DocType* t = docType(progid);
    return t && t->isReturn;
}

bool usesSupplier(std::int64_t progid)
{
    const DocType* t = docType(progid);
    return t && t->supplierSide;
}

} // namespace tarnvel::sandbox

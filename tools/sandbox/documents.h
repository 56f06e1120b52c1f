#pragma once

#include "core/common/result.h"
#include "tools/sandbox/business.h"
#include "tools/sandbox/doctypes.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

// The answers the server builds from the generated documents: header records, detail rows
// aggregated and ordered as asked, size-across rows, payment lists, label rows and shifts.
namespace tarnvel::sandbox {

using Json = nlohmann::json;

// The program ids whose header the action answers (1102/1103 and 1302/1303 share one).
std::vector<std::int64_t> progidsOfHeaderAction(std::string_view action);
// The program ids whose detail rows are kept under a table name ("wareoutm": 1302, 1303, 1201).
std::vector<std::int64_t> progidsOfTable(std::string_view table);

// Money as the server sends it: a JSON number of yuan.
Json amountJson(Fen fen);

// Every column the server knows for the document, upper-case names.
Json headerRecord(const Business& business, const Document& doc, std::int64_t accid);
// The keys sent with a header although the column list does not name them.
std::vector<std::string> headerExtras(std::int64_t progid, bool showbalcurr);
// "a.ID,b.remark as custremark" -> ID, CUSTREMARK. An empty column is an error.
Result<std::vector<std::string>> fieldlistColumns(std::string_view fieldlist);

// hzfs: 0 article, colour and size; 1 article and colour; 2 article.
// sortfs: 0 article number; 1 order of entry; 2 quantity, largest first.
std::vector<Json> detailRows(const Business& business, const Document& doc, int hzfs, int sortfs);
// One row per article and colour (hzfs 2: per article) with fifteen size slots.
std::vector<Json> acrossRows(const Business& business, const Document& doc, int hzfs, int sortfs);

// Payments of a document: PAYNO, PAYNAME, CURR (retail receipts: PAYNAME, CURR).
std::vector<Json> paymentRows(const Document& doc);
// Label rows of a list; `idbj` adds a four-digit identification code to BARCODEID.
std::vector<Json> labelRows(const Business& business, const LabelList& list, bool idbj, int sortfs);
// The shift answer with its three lists as arrays.
Json shiftAnswer(const Business& business, const Shift& shift);
// getprintcsx: result, and for shops the custom page header and footer.
Json printSettings(const Business& business, std::int64_t progid, int houseid);

} // namespace tarnvel::sandbox

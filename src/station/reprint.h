#pragma once

#include "core/common/logsink.h"
#include "core/common/result.h"
#include "core/print/printhistory.h"
#include "core/settings/settings.h"
#include "engine/expressions/functions.h"
#include "engine/reportengine.h"
#include "station/historystore.h"

#include <filesystem>
#include <string>

namespace tarnvel::station {

// Where a reprint goes.
struct ReprintTarget {
    enum class Kind { Printer, Pdf, Preview };
    Kind kind = Kind::Printer;
    // Printer: its name; empty: the printer the document went to the first time (the template's
    // when that was a file or a preview). Pdf: the file.
    std::string where;
    int copies = 0; // 0: the template's
};

// Prints a document of the history again, from the tables it was first printed from, with its
// template as it is now in the program folder. Logs " 重打 <number> ... ok" (or the reason it
// failed after the "..."), records the attempt in the history as reprinted or failed, and never
// tells the server anything: a reprint is not a job of the queue. A row that cannot be written
// (the disk full, the history held) does not hold the printout up: the line ends in
// " (未记入打印历史: <why>)".
class Reprinter {
public:
    Reprinter(HistoryStore& store, std::filesystem::path programFolder, LogSink& log,
        engine::PreviewHandler preview = {});

    Result<void> reprint(const print::HistoryEntry& entry, const ReprintTarget& target);

    // Which reprints carry the "重打" line above the document (settings::ReprintMark*; receipts
    // unless set).
    void setReprintMark(int mode) { m_reprintMark = mode; }

private:
    Result<void> output(const print::HistoryEntry& entry, const ReprintTarget& target);

    HistoryStore& m_store;
    std::filesystem::path m_folder;
    LogSink& m_log;
    ReportTables m_tables;
    engine::FunctionRegistry m_functions;
    engine::ReportEngine m_engine;
    int m_reprintMark = settings::ReprintMarkReceipts;
};

// Whether the report is a receipt as the mark's setting means it: a roll, or a receipt printer
// spoken to in its own command set.
bool isReceipt(const engine::Report& report);

// The printer a document went to, as a reprint to "the same printer" takes it: empty (the
// template's) when it went to a PDF file or a preview.
std::string samePrinter(const print::HistoryEntry& entry);

} // namespace tarnvel::station

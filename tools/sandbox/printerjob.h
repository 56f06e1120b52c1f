#pragma once

#include "tools/printersim/events.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// What a simulated printer keeps of each connection (a job, as a raw printer port sees one):
// the pages it printed, cuts, drawer kicks, status and process-ID requests with the answers,
// text, native barcodes and what it did not understand. Served as JSON by the admin interface.
namespace tarnvel::sandbox {

struct PrintedPage {
    std::string file {}; // the PNG's name in the printer's folder; empty without a folder
    int width = 0;
    int height = 0;
    int copies = 1;
};

struct StatusAnswerRecord {
    std::string query {}; // "DLE EOT 1", "<ESC>!?", "~HS"
    std::string answer {}; // the bytes answered, in hexadecimal; empty when none was sent
};

struct ProcessIdRecord {
    std::string id {};
    bool answered = false;
};

struct PrinterJob {
    int id = 0;
    std::int64_t bytes = 0;
    // "open" while connected, "closed" by the sender, "dropped" by the printer (a fault), "off"
    // (the printer was switched off), "stopped" (the sandbox stopped).
    std::string end = "open";
    std::vector<PrintedPage> pages {};
    std::vector<std::string> cuts {}; // "full", "partial"
    std::vector<printersim::DrawerKickEvent> drawerKicks {};
    std::vector<StatusAnswerRecord> statusRequests {};
    std::vector<ProcessIdRecord> processIds {};
    std::vector<std::string> text {};
    std::vector<printersim::BarcodeEvent> barcodes {};
    std::vector<std::string> unknown {};
    // What a printer that was not ready (paper out, cover open, offline, jammed) left undone,
    // and what it was then.
    int withheldPages = 0;
    int withheldCuts = 0;
    int withheldDrawerKicks = 0;
    std::string withheldBecause {};
    bool unfinishedPage = false; // the connection dropped in the middle of a page
    bool truncated = false; // a list reached its bound; later entries were not kept
};

// Entries a job keeps per list, so that a stream of garbage cannot grow the record unboundedly.
inline constexpr std::size_t MaxJobEntries = 500;

template <typename T> void keepEntry(PrinterJob& job, std::vector<T>& list, T entry)
{
    if (list.size() >= MaxJobEntries) {
        job.truncated = true;
        return;
    }
    list.push_back(std::move(entry));
}

nlohmann::json toJson(const PrinterJob& job);
// Text from the wire as JSON can carry it: UTF-8 as it is, else read as GB18030, else with the
// bytes it cannot read replaced.
std::string readableText(const std::string& bytes);

} // namespace tarnvel::sandbox

/*
 * Turns the bytes of a print job back into command texts and one-bit pages, so that a test can
 * look for commands by name and count dots. Each of the three decoders, one per printer language,
 * walks the string with an index that moves past what it has read, and fills a fresh DecodedJob.
 * Raster data ends up in the pages with 1 as black whichever language carried it; the command list
 * keeps just its header or size. Sizes are taken from the command headers, so a job has to be
 * passed in whole.
 */
#pragma once

#include "engine/output/rawprint/monoraster.h"

#include <cstdio>
#include <string>
#include <vector>

namespace tarnvel::engine::testing {

// Reads printer command bytes back into a list of commands and the pages they print: just what
// the tests need to see a job's shape (the sandbox's printers decode the full command sets).
struct DecodedJob {
    // In the order sent, which lets tests match a run of neighbouring commands as well as count
    // single ones.
    std::vector<std::string> commands;
    std::vector<MonoRaster> pages;
};

inline int le16(const std::string& b, std::size_t at)
{
    // Low byte first: 48 00 gives 72. The casts keep bytes from 0x80 up from turning negative.
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// ESC/POS: bands of GS v 0 and white rows fed past (ESC J) that follow each other make one
// page, which a cut ends.
inline DecodedJob decodeEscPos(const std::string& b)
{
    DecodedJob job;
    bool open = false;
    for (std::size_t i = 0; i < b.size();) {
        // Reads relative to the current i, so at(0) is the first byte of the command at hand.
        const auto at = [&](std::size_t k) { return static_cast<unsigned char>(b[i + k]); };
        if (at(0) == 0x1b && at(1) == 0x40) {
            job.commands.push_back("init");
            i += 2;
        } else if (at(0) == 0x1d && at(1) == 0x76 && at(2) == 0x30) {
            // The header is 8 bytes: three of command, one mode byte that is not looked at, then
            // bytes per row and row count.
            const int bytes = le16(b, i + 4), rows = le16(b, i + 6);
            job.commands.push_back("band " + std::to_string(bytes) + "x" + std::to_string(rows));
            if (!open) {
                job.pages.push_back(MonoRaster { bytes * 8, 0, {} });
                open = true;
            }
            MonoRaster& page = job.pages.back();
            if (page.width == 0) { // white rows came first
                page.width = bytes * 8;
                // White rows fed before the first band had no width to be stored with, so they are
                // filled in now: 24 rows before a 72-byte band become 1728 zero bytes.
                page.bits.resize(static_cast<std::size_t>(page.height * bytes), 0);
            }
            page.bits.insert(page.bits.end(), b.begin() + static_cast<long>(i) + 8,
                b.begin() + static_cast<long>(i) + 8 + bytes * rows);
            page.height += rows;
            i += 8 + static_cast<std::size_t>(bytes * rows);
        } else if (at(0) == 0x1b && at(1) == 0x4a) {
            job.commands.push_back("white " + std::to_string(at(2)));
            if (!open) {
                job.pages.push_back(MonoRaster { 0, 0, {} });
                open = true;
            }
            MonoRaster& page = job.pages.back();
            page.height += at(2);
            page.bits.resize(page.bits.size() + static_cast<std::size_t>(at(2) * page.bytesPerRow()), 0);
            i += 3;
        } else if (at(0) == 0x1b && at(1) == 0x64) {
            // Paper feed is listed but adds no rows to the page, unlike ESC J.
            job.commands.push_back("feed " + std::to_string(at(2)));
            i += 3;
        } else if (at(0) == 0x1d && at(1) == 0x56) {
            job.commands.push_back(at(2) == 0 ? "cut full" : "cut partial");
            // The next band or white feed starts a new page.
            open = false;
            i += 3;
        } else if (at(0) == 0x1b && at(1) == 0x70) {
            job.commands.push_back("drawer");
            i += 5;
        } else if (at(0) == 0x10 && at(1) == 0x04) {
            job.commands.push_back("status " + std::to_string(at(2)));
            i += 3;
        } else if (at(0) == 0x1d && at(1) == 0x28 && at(2) == 0x48) {
            // Seven bytes of header come before the four ID characters, hence 11 in all.
            job.commands.push_back("process-id " + b.substr(i + 7, 4));
            i += 11;
        } else {
            // An unknown byte is listed by its value and stepped over singly, so unexpected output
            // shows up in the commands and the loop still advances.
            char text[16];
            std::snprintf(text, sizeof text, "byte %02x", at(0));
            job.commands.push_back(text);
            ++i;
        }
    }
    return job;
}

// TSPL: one command a line; BITMAP's data is read by its size and turned back to 1 = black.
inline DecodedJob decodeTspl(const std::string& b)
{
    DecodedJob job;
    std::size_t i = 0;
    while (i < b.size()) {
        // The status request has no line end, so it is taken before the search for CR LF, which
        // would join it to the next command.
        if (b.compare(i, 3, "\x1b!?") == 0) {
            job.commands.push_back("status");
            i += 3;
            continue;
        }
        if (b.compare(i, 7, "BITMAP ") == 0) {
            int x, y, bytes, rows, mode;
            std::sscanf(b.c_str() + i, "BITMAP %d,%d,%d,%d,%d,", &x, &y, &bytes, &rows, &mode);
            std::size_t data = i;
            // Stops one past the fifth comma, where the data begins. The data may itself contain
            // CR LF, so its end comes from the size and not from a line search.
            for (int commas = 0; commas < 5; ++data)
                commas += b[data] == ',';
            job.commands.push_back(b.substr(i, data - i - 1));
            MonoRaster page { bytes * 8, rows, {} };
            // BITMAP sends black as 0, so 0xFE becomes 0x01.
            for (int k = 0; k < bytes * rows; ++k)
                page.bits.push_back(static_cast<std::uint8_t>(~static_cast<unsigned char>(b[data + static_cast<std::size_t>(k)])));
            job.pages.push_back(std::move(page));
            i = data + static_cast<std::size_t>(bytes * rows);
            if (b.compare(i, 2, "\r\n") == 0)
                i += 2;
            else
                job.commands.push_back("BITMAP without CR LF");
            continue;
        }
        const std::size_t end = b.find("\r\n", i);
        job.commands.push_back(b.substr(i, end - i));
        // A last line without CR LF is taken to the end of the string.
        i = end == std::string::npos ? b.size() : end + 2;
    }
    return job;
}

// ZPL: one command a caret (or tilde); ^GFA's hex read back into a page.
inline DecodedJob decodeZpl(const std::string& b)
{
    DecodedJob job;
    std::size_t i = 0;
    while (i < b.size()) {
        if (b[i] != '^' && b[i] != '~') {
            ++i;
            continue;
        }
        std::size_t end = b.find_first_of("^~", i + 1);
        if (end == std::string::npos)
            end = b.size();
        std::string command = b.substr(i, end - i);
        // Line breaks between commands are layout, and would spoil comparisons with the expected
        // texts.
        while (!command.empty() && (command.back() == '\r' || command.back() == '\n'))
            command.pop_back();
        if (command.starts_with("^GFA,")) {
            int total, same, perRow;
            std::sscanf(command.c_str(), "^GFA,%d,%d,%d,", &total, &same, &perRow);
            // The search starts at 5, past "^GFA,", and finds the commas after total, same and
            // perRow; the hex follows the third.
            const std::size_t hex = command.find(',', command.find(',', command.find(',', 5) + 1) + 1) + 1;
            // A total of 9600 at 40 bytes a row gives 240 rows of 320 dots.
            MonoRaster page { perRow * 8, total / perRow, {} };
            // Two hex digits make a byte, and 1 is already black here, so nothing is inverted.
            for (int k = 0; k < total; ++k)
                page.bits.push_back(static_cast<std::uint8_t>(std::stoi(command.substr(hex + 2 * static_cast<std::size_t>(k), 2), nullptr, 16)));
            job.pages.push_back(std::move(page));
            // Drops the hex and the comma before it, leaving for example "^GFA,9600,9600,40".
            command = command.substr(0, hex - 1);
        }
        job.commands.push_back(command);
        i = end;
    }
    return job;
}

} // namespace tarnvel::engine::testing

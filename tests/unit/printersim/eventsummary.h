/*
 * Gives decoder tests a common form for their checks: byte lists become streams, streams run
 * through a fresh decoder, and the events are reduced either to text or to page images. The text
 * shows order, sizes and content but not the dots, so tests that care about pixels go on from
 * pagesOf() to black() and blackRuns(). Nothing is kept between calls.
 */
#pragma once

#include "tools/printersim/decoder.h"

#include <QImage>
#include <string>
#include <string_view>
#include <vector>

// Decoder events as short lines ("page 576x63", "cut full", "status DLE EOT 1"), so that a case
// table can state what a byte sequence must give; and the decoding of a stream in chunks.
namespace tarnvel::printersim::testing {

inline std::string describe(const Event& event)
{
    // std::visit needs an overload for each alternative of Event, so a new event type stops the
    // build here until it has a line of its own.
    struct Describer {
        std::string operator()(const PageEvent& e) const
        {
            std::string s = "page " + std::to_string(e.image.width()) + "x"
                + std::to_string(e.image.height());
            return e.copies == 1 ? s : s + " x" + std::to_string(e.copies);
        }
        std::string operator()(const CutEvent& e) const
        {
            return e.kind == CutKind::Full ? "cut full" : "cut partial";
        }
        std::string operator()(const DrawerKickEvent& e) const
        {
            return "kick " + std::to_string(e.pin) + " " + std::to_string(e.onMs) + " "
                + std::to_string(e.offMs);
        }
        std::string operator()(const StatusRequestEvent& e) const
        {
            return "status " + statusQueryName(e.query);
        }
        std::string operator()(const ProcessIdEvent& e) const { return "pid " + e.id; }
        std::string operator()(const TextEvent& e) const { return "text " + e.text; }
        std::string operator()(const BarcodeEvent& e) const
        {
            return "barcode " + e.symbology + " " + e.content + (e.drawn ? " drawn" : "");
        }
        std::string operator()(const UnknownEvent& e) const { return "unknown " + e.what; }
    };
    return std::visit(Describer {}, event);
}

inline std::vector<std::string> describe(const std::vector<Event>& events)
{
    std::vector<std::string> lines;
    for (const Event& e : events)
        lines.push_back(describe(e));
    return lines;
}

// The whole stream through a new decoder, `chunk` bytes at a time (0: at once), then finish().
inline std::vector<Event> decode(Protocol protocol, std::string_view bytes, std::size_t chunk = 0,
    const DecoderOptions& options = {})
{
    auto decoder = makeDecoder(protocol, options);
    std::vector<Event> events;
    // At least 1 even for an empty stream, so the loop's step can never be zero.
    const std::size_t step = chunk == 0 ? std::max<std::size_t>(bytes.size(), 1) : chunk;
    for (std::size_t at = 0; at < bytes.size(); at += step)
        for (Event& e : decoder->feed(bytes.substr(at, step)))
            events.push_back(std::move(e));
    // Has to follow the last chunk: an uncut page or an unfinished command is only reported once
    // the stream ends.
    for (Event& e : decoder->finish())
        events.push_back(std::move(e));
    return events;
}

inline std::vector<QImage> pagesOf(const std::vector<Event>& events)
{
    std::vector<QImage> pages;
    for (const Event& e : events)
        if (const auto* page = std::get_if<PageEvent>(&e))
            pages.push_back(page->image);
    return pages;
}

inline bool black(const QImage& image, int x, int y)
{
    // Compares the colour table index, not a colour, so the image must be paletted and the dot
    // inside it.
    return image.pixelIndex(x, y) == 1;
}

// The lengths of the black runs of one row.
inline std::vector<int> blackRuns(const QImage& image, int y)
{
    std::vector<int> runs;
    int run = 0;
    for (int x = 0; x < image.width(); ++x) {
        if (black(image, x, y)) {
            ++run;
        } else if (run) {
            runs.push_back(run);
            run = 0;
        }
    }
    // A run that touches the right edge has no white dot to close it: black, black, white, black
    // gives 2 and 1.
    if (run)
        runs.push_back(run);
    return runs;
}

// Takes int so that values above 127 and character literals fit in one list; zero bytes are kept.
inline std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

} // namespace tarnvel::printersim::testing

// ESC/POS as the simulated receipt printer reads it: each case a hand-written byte sequence and
// what a receipt printer makes of it, whole and cut into chunks anywhere.

#include "tests/unit/printersim/eventsummary.h"

#include <gtest/gtest.h>

namespace tarnvel::printersim::testing {
namespace {

    using Lines = std::vector<std::string>;

    // ESC @, the command that opens several of the streams. It is initialised ahead of the table
    // in cases(), which is built only when a test body first calls that function.
    const std::string Init = bytes({ 0x1B, 0x40 });

    // GS v 0 with `rowBytes` bytes a row and `rows` rows of the byte `fill`.
    std::string raster(int rowBytes, int rows, int fill = 0xFF)
    {
        // Width and height go out low byte first: raster(72, 100) gives 72, 0, 100, 0. With the
        // four bytes before them the header is 8 bytes long, which the truncated-band case counts
        // on when it cuts the stream at 8 + 100.
        std::string band = bytes(
            { 0x1D, 0x76, 0x30, 0, rowBytes & 0xFF, rowBytes >> 8, rows & 0xFF, rows >> 8 });
        // The count is widened before the multiplication, so the product is not computed in int.
        // The default fill of 0xFF sets every bit, which makes each row solid black.
        band.append(static_cast<std::size_t>(rowBytes) * rows, static_cast<char>(fill));
        return band;
    }

    // One row of the table: a stream and the event lines it must give, in order. The stream is a
    // std::string because it carries zero bytes, at which a plain C string would end.
    struct Case {
        const char* name;
        std::string bytes;
        Lines expected;
    };

    // Both table-driven tests read this one table, so a row added here is checked whole and in
    // chunks without further code.
    const std::vector<Case>& cases()
    {
        // The paper is 576 dots (72 bytes) wide and a line feeds 30 rows, so a text line plus the
        // buffered tail give 60. ESC p times count double, 25 and 250 becoming 50 and 500 ms,
        // while the 3 of DLE DC4 gives 300. GS V 66 with 4 adds 4 rows to a 1-row band, hence
        // 576x5. A band cut after 100 data bytes has one full row of 72 and 28 bytes of a second,
        // and still comes out 2 rows high.
        static const std::vector<Case> table {
            { "a band, fed two lines, cut: one page of 3 + 2 x 30 rows, then the cut",
                Init + raster(2, 3) + bytes({ 0x1B, 0x64, 2 }) + bytes({ 0x1D, 0x56, 0 }),
                { "page 576x63", "cut full" } },
            { "bands stack on one page; ASCII cut codes and GS V 66 n feed n dots before a partial "
              "cut",
                raster(72, 2) + raster(72, 3) + bytes({ 0x1D, 0x56, '1' }) + raster(1, 1)
                    + bytes({ 0x1D, 0x56, 66, 4 }),
                { "page 576x5", "cut partial", "page 576x5", "cut partial" } },
            { "GS V 65 n: full cut after feeding", raster(1, 1) + bytes({ 0x1D, 0x56, 65, 0 }),
                { "page 576x1", "cut full" } },
            { "paper fed but nothing printed: the cut alone",
                Init + bytes({ 0x1B, 0x64, 3, 0x1D, 0x56, 0 }), { "cut full" } },
            { "drawer pulse ESC p 0 25 250, on pin 5, and the real-time DLE DC4 1",
                bytes({ 0x1B, 0x70, 0, 25, 250, 0x1B, 0x70, '1', 10, 20, 0x10, 0x14, 1, 0, 3 }),
                { "kick 0 50 500", "kick 1 20 40", "kick 0 300 300" } },
            { "the four real-time status requests",
                bytes({ 0x10, 0x04, 1, 0x10, 0x04, 2, 0x10, 0x04, 3, 0x10, 0x04, 4 }),
                { "status DLE EOT 1", "status DLE EOT 2", "status DLE EOT 3",
                    "status DLE EOT 4" } },
            { "process ID after the data and its cut",
                raster(1, 1)
                    + bytes(
                        { 0x1D, 0x56, 0, 0x1D, 0x28, 0x48, 6, 0, 0x30, 0x30, '0', '4', '2', '7' }),
                { "page 576x1", "cut full", "pid 0427" } },
            { "GS ( H that is not a process-ID request is skipped by its length",
                bytes({ 0x1D, 0x28, 0x48, 6, 0, 0x31, 0x30, '1', '2', '3', '4', 0x10, 0x04, 1 }),
                { "unknown GS ( H not a process-ID request", "status DLE EOT 1" } },
            { "a test print: a text line is recorded and feeds one line; buffered text prints at "
              "the cut",
                Init + "Tarnvel test OK\n" + "tail" + bytes({ 0x1D, 0x56, 1 }),
                { "text Tarnvel test OK", "text tail", "page 576x60", "cut partial" } },
            { "ESC @ empties the print buffer",
                std::string("lost") + Init + bytes({ 0x10, 0x04, 1 }), { "status DLE EOT 1" } },
            { "character and layout settings are skipped by their lengths, ESC * data is the image's",
                bytes({ 0x1B, 0x21, 0x08, 0x1D, 0x21, 0x11, 0x1B, 0x61, 1, 0x1C, 0x26, 0x1B, 0x33,
                    40, 0x1D, 0x4C, 0, 0, 0x1B, 0x2A, 0, 2, 0, 0x10, 0x04, 0x10, 0x04, 2 }),
                { "status DLE EOT 2" } },
            { "native barcodes are recorded with their content",
                bytes({ 0x1D, 0x6B, 73, 5, '{', 'B', 'A', 'B', 'C', 0x1D, 0x6B, 4, '1', '2', 0,
                    0x1D, 0x28, 0x6B, 6, 0, 49, 80, 48, 'Q', 'R', '1' }),
                { "barcode 128 {BABC", "barcode CODE39 12", "barcode QR QR1" } },
            { "unknown commands and control bytes are reported and the stream goes on",
                bytes({ 0x1B, 0x01, 0x07, 0x1D, 0x02, 0x10, 0x04, 9, 0x10, 0x04, 4 }),
                { "unknown ESC 0x01", "unknown 0x07", "unknown GS 0x02", "unknown DLE 0x04 0x09",
                    "status DLE EOT 4" } },
            { "a raster wider than the paper is cut to the paper's width", raster(80, 2),
                { "unknown GS v 0 of 80 bytes a row, wider than the paper", "page 576x2" } },
            { "a page printed but never cut comes out at the end of the stream",
                Init + raster(72, 4), { "page 576x4" } },
            { "the stream ends inside a raster band", raster(72, 100).substr(0, 8 + 100),
                { "unknown the stream ended inside a command", "page 576x2" } },
            { "a huge declared band takes only what comes",
                bytes({ 0x1D, 0x76, 0x30, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3 }),
                { "unknown GS v 0 of 65535 bytes a row, wider than the paper",
                    "unknown the stream ended inside a command", "page 576x1" } },
        };
        return table;
    }

    TEST(EscPosDecoder, CommandSequences)
    {
        for (const Case& c : cases()) {
            SCOPED_TRACE(c.name);
            // The lists are compared element by element, so a wrong order fails as well as wrong
            // content. EXPECT lets the loop go on, and one run reports every failing row.
            EXPECT_EQ(describe(decode(Protocol::EscPos, c.bytes)), c.expected);
        }
    }

    // The network splits a stream anywhere: one byte at a time and every chunk size up to 9 must
    // give the same events and the same pages as the whole stream at once.
    TEST(EscPosDecoder, ChunksGiveTheSameResult)
    {
        for (const Case& c : cases()) {
            SCOPED_TRACE(c.name);
            // The undivided decode is the yardstick here, not c.expected, so this test fails only
            // on a difference that chunking makes.
            const std::vector<Event> whole = decode(Protocol::EscPos, c.bytes);
            // Sizes below 8 split a raster header wherever it starts, and the 11-byte process-ID
            // request fits in none of these chunks.
            for (std::size_t chunk = 1; chunk <= 9; ++chunk) {
                SCOPED_TRACE(chunk);
                const std::vector<Event> split = decode(Protocol::EscPos, c.bytes, chunk);
                EXPECT_EQ(describe(split), describe(whole));
                // The summary lines carry only a page's size, so the images are compared too; a
                // row shifted at a chunk edge would otherwise pass.
                EXPECT_EQ(pagesOf(split), pagesOf(whole));
            }
        }
    }

    // Bit 1 is a black dot, most significant bit leftmost, rows top to bottom; a 58 mm printer's
    // page is 384 dots wide.
    TEST(EscPosDecoder, RasterDotsLandWhereTheBitsSay)
    {
        // Two rows of two bytes: 80 00 sets the first bit of row 0, dot (0, 0), and 00 01 the last
        // bit of row 1, dot (15, 1).
        const std::string band = bytes({ 0x1D, 0x76, 0x30, 0, 2, 0, 2, 0, 0x80, 0x00, 0x00, 0x01 });
        // The band is 16 dots wide, narrower than either paper, so the page width has to come from
        // the options and not from the data.
        for (int dots : { 576, 384 }) {
            SCOPED_TRACE(dots);
            const auto pages = pagesOf(decode(Protocol::EscPos, band, 0, { .dots = dots }));
            ASSERT_EQ(pages.size(), 1u);
            const QImage& page = pages.front();
            EXPECT_EQ(page.width(), dots);
            EXPECT_EQ(page.height(), 2);
            EXPECT_TRUE(black(page, 0, 0));
            EXPECT_TRUE(black(page, 15, 1));
            // Counting over the whole page catches stray dots that the two checks above cannot
            // see, for instance in the white part right of the band.
            int blacks = 0;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x)
                    blacks += black(page, x, y);
            EXPECT_EQ(blacks, 2);
        }
    }

    // A roll has no end: a page longer than the bound is handed over and the next one goes on,
    // so that a stream of bands can never grow one image without limit.
    TEST(EscPosDecoder, LongRollIsHandedOverInBoundedPages)
    {
        // 250 rows with a bound of 100 give 100, 100 and the remaining 50. The stream holds no
        // cut, so no cut line may appear between or after the pages.
        const auto events = decode(Protocol::EscPos, raster(72, 250), 0, { .maxPageRows = 100 });
        EXPECT_EQ(describe(events), (Lines { "page 576x100", "page 576x100", "page 576x50" }));
    }

} // namespace
} // namespace tarnvel::printersim::testing

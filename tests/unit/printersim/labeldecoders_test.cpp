// TSPL and ZPL as the simulated label printers read them: hand-written labels and what a label
// printer makes of them, whole and in chunks; graphics land on the dots the bits say, native
// barcodes are drawn with whole-dot modules and recorded with their content.

#include "tests/unit/printersim/eventsummary.h"

#include <gtest/gtest.h>

namespace tarnvel::printersim::testing {
namespace {

    using Lines = std::vector<std::string>;

    // The protocol is part of the row, so TSPL and ZPL streams share one table and the same two
    // loops.
    struct Case {
        const char* name;
        Protocol protocol;
        std::string bytes;
        Lines expected;
    };

    // At 203 dpi, 40 mm is 40 x 203 / 25.4 = 319.7 dots and 30 mm is 239.8, rounded to the 320x240
    // that the rows using this head expect. It ends with CLS, so what a row appends is drawn on an
    // empty label.
    const std::string TsplHead = "SIZE 40 mm,30 mm\r\nGAP 2 mm,0 mm\r\nDIRECTION 0\r\nCLS\r\n";

    const std::vector<Case>& cases()
    {
        // SIZE without a unit is in inches, so 1,0.5 gives 203 x 101.5 dots, rounded up to 102
        // rows. The BITMAP of 1 byte by 5 rows takes precisely the five bytes CR LF ESC ! ?, and
        // the CR LF after them ends the command. A ZPL label without ^PW is 576 dots wide, an
        // empty one is 1 row high, and a box 30 high at y 20 makes 50. A barcode line ends in
        // "drawn" only where the symbol is painted too; the EAN13 one is just recorded.
        static const std::vector<Case> table {
            { "TSPL: SIZE in millimetres at 203 dpi, PRINT sets and copies", Protocol::Tspl,
                TsplHead + "PRINT 1,2\r\nPRINT 2\r\n", { "page 320x240 x2", "page 320x240 x2" } },
            { "TSPL: lines ended by LF alone, names in any case, a last line without its end",
                Protocol::Tspl, "size 1,0.5\ncls\nprint 1", { "page 203x102" } },
            { "TSPL: native barcodes with their content, an escaped quote read as a quote",
                Protocol::Tspl,
                TsplHead
                    + "BARCODE 10,10,\"128\",40,1,0,2,4,\"A\\[\"]1\"\r\nQRCODE "
                      "10,60,M,3,A,0,\"HELLO, 1\"\r\n"
                      "BARCODE 10,10,\"EAN13\",40,1,0,2,4,\"690123456789\"\r\nPRINT 1\r\n",
                { "barcode 128 A\"1 drawn", "barcode QR HELLO, 1 drawn",
                    "barcode EAN13 690123456789", "page 320x240" } },
            { "TSPL: <ESC>!? between commands and in the middle of a line", Protocol::Tspl,
                "\x1b!?" + TsplHead + "PRI\x1b!?NT 1\r\n",
                { "status <ESC>!?", "status <ESC>!?", "page 320x240" } },
            { "TSPL: BITMAP data holding CR LF and <ESC>!? is data, not commands", Protocol::Tspl,
                TsplHead + "BITMAP 0,0,1,5,0,\r\n\x1b!?\r\nPRINT 1\r\n", { "page 320x240" } },
            { "TSPL: TEXT recorded, unknown commands reported, the rest goes on", Protocol::Tspl,
                TsplHead
                    + "TEXT 10,10,\"TSS24.BF2\",0,1,1,\"T-shirt\"\r\nFROBNICATE 1\r\nPRINT 1\r\n",
                { "text T-shirt", "unknown FROBNICATE", "page 320x240" } },
            { "TSPL: BITMAP without a size: its line is skipped", Protocol::Tspl,
                TsplHead + "BITMAP 0,0,-1,5,0,\xff\xff\r\nPRINT 1\r\n",
                { "unknown BITMAP with no size", "page 320x240" } },
            { "TSPL: the stream ends inside BITMAP data", Protocol::Tspl,
                TsplHead + "BITMAP 0,0,100,100,0,\xff",
                { "unknown the stream ended inside BITMAP data" } },
            { "ZPL: label size, copies, native barcodes, a text field", Protocol::Zpl,
                "^XA^PW400^LL300^FO10,10^BY3^BCN,50,N,N,N^FD>:ABC123^FS^FO10,80^BQN,2,4^FDQA,HELLO^"
                "FS"
                "^FO10,200^A0N,30,30^FDT-shirt^FS^PQ3^XZ",
                { "barcode 128 ABC123 drawn", "barcode QR HELLO drawn", "text T-shirt",
                    "page 400x300 x3" } },
            { "ZPL: ^PW and ^LL stay for the next label; without ^LL a label is as long as its "
              "content",
                Protocol::Zpl, "^XA^PW200^LL100^XZ\r\n^XA^XZ^XA^LL0^FO0,20^GB50,30,2^FS^XZ",
                { "page 200x100", "page 200x100", "page 200x50" } },
            { "ZPL: ~HS is answered at once, also inside a label and a field", Protocol::Zpl,
                "~HS^XA^FO0,0^FDab~HS^FS^XZ",
                { "status ~HS", "status ~HS", "text ab", "page 576x1" } },
            { "ZPL: ^FH hex escapes in a text field", Protocol::Zpl,
                "^XA^FH^FDa_5Eb_7Ec^FS^FH\\^FDd\\5Ee^FS^XZ",
                { "text a^b~c", "text d^e", "page 576x1" } },
            { "ZPL: out of order and unknown", Protocol::Zpl, "junk^XZ^XA^QQ1^XA^XZ",
                { "unknown text outside a command", "unknown ^XZ without ^XA", "unknown ^QQ",
                    "unknown ^XA inside a label", "page 576x1" } },
            { "ZPL: the stream ends inside a label: nothing is printed", Protocol::Zpl,
                "^XA^FO0,0^GFA,2,2,1,FF", { "unknown the stream ended inside a label (no ^XZ)" } },
            { "ZPL: a graphic field out of bounds", Protocol::Zpl,
                "^XA^GFA,10,10,0,FF^FS^GFB,2,2,1,xx^FS^XZ",
                { "unknown ^GF with a size out of bounds",
                    "unknown ^GF other than hex (A) not read", "page 576x1" } },
        };
        return table;
    }

    TEST(LabelDecoders, CommandSequences)
    {
        for (const Case& c : cases()) {
            SCOPED_TRACE(c.name);
            // The expected lines also fix when a status request is reported: one in the middle of
            // PRINT comes before the page, and the interrupted command must still work.
            EXPECT_EQ(describe(decode(c.protocol, c.bytes)), c.expected);
        }
    }

    TEST(LabelDecoders, ChunksGiveTheSameResult)
    {
        for (const Case& c : cases()) {
            SCOPED_TRACE(c.name);
            const std::vector<Event> whole = decode(c.protocol, c.bytes);
            // A chunk of 1 or 2 bytes always splits the three-byte requests <ESC>!? and ~HS; the
            // larger sizes move the cuts to other places in commands and bitmap data.
            for (std::size_t chunk : { 1, 2, 3, 5, 7 }) {
                SCOPED_TRACE(chunk);
                const std::vector<Event> split = decode(c.protocol, c.bytes, chunk);
                EXPECT_EQ(describe(split), describe(whole));
                // Needed beside the text, which would stay the same if a chunk edge moved dots
                // inside a drawn barcode.
                EXPECT_EQ(pagesOf(split), pagesOf(whole));
            }
        }
    }

    // TSPL prints a 0 bit; ZPL a 1 bit (hex, also compressed: G..Y and g..z repeat, ',' and '!'
    // end a row white or black, ':' repeats the row before).
    TEST(LabelDecoders, GraphicsLandWhereTheBitsSay)
    {
        struct Graphic {
            const char* name;
            Protocol protocol;
            std::string bytes;
            // Pairs of x and y, listed row by row from the top and left to right within a row. The
            // scan below collects dots in that order, and the vectors are compared in order.
            std::vector<std::pair<int, int>> blackDots;
        };
        // In TSPL, 7F has its only 0 bit first and FE has it last, so a bitmap at 8,4 blackens (8,
        // 4) and (15, 5); ZPL reaches the same dots with the 1 bits of 80 and 01. In the
        // compressed row, H8 means two 8s, dots 0 and 4, and the comma fills the rest white. The
        // colon repeats that row. G1 is a single 1, dot 3, and the exclamation mark blackens dots
        // 4 to 15.
        const std::vector<Graphic> graphics {
            { "TSPL BITMAP, 0 bits black", Protocol::Tspl,
                "SIZE 16 dot,8 dot\r\nCLS\r\nBITMAP 8,4,1,2,0," + bytes({ 0x7F, 0xFE })
                    + "\r\nPRINT 1\r\n",
                { { 8, 4 }, { 15, 5 } } },
            { "ZPL ^GFA plain hex at ^FO", Protocol::Zpl, "^XA^PW16^LL8^FO8,4^GFA,2,2,1,8001^FS^XZ",
                { { 8, 4 }, { 15, 5 } } },
            { "ZPL compressed hex", Protocol::Zpl, "^XA^PW16^LL4^FO0,0^GFA,6,6,2,H8,:G1!^FS^XZ",
                { { 0, 0 }, { 4, 0 }, { 0, 1 }, { 4, 1 }, { 3, 2 }, { 4, 2 }, { 5, 2 }, { 6, 2 },
                    { 7, 2 }, { 8, 2 }, { 9, 2 }, { 10, 2 }, { 11, 2 }, { 12, 2 }, { 13, 2 },
                    { 14, 2 }, { 15, 2 } } },
        };
        for (const Graphic& g : graphics) {
            SCOPED_TRACE(g.name);
            const auto pages = pagesOf(decode(g.protocol, g.bytes));
            // pages[0] is read below, so a missing page must end the test here.
            ASSERT_EQ(pages.size(), 1u);
            std::vector<std::pair<int, int>> found;
            for (int y = 0; y < pages[0].height(); ++y)
                for (int x = 0; x < pages[0].width(); ++x)
                    if (black(pages[0], x, y))
                        found.emplace_back(x, y);
            // Comparing the full lists makes an extra black dot fail just as a missing one does.
            EXPECT_EQ(found, g.blackDots);
        }
    }

    // A narrow bar of n dots makes every bar and gap a whole multiple of n, starting at the field's
    // x; a QR cell of n dots makes the finder pattern 7n dots wide.
    TEST(LabelDecoders, NativeBarcodesHaveWholeDotModules)
    {
        struct Symbol {
            const char* name;
            Protocol protocol;
            std::string bytes;
            // x is where the symbol's first black dot must be, and module the dots per narrow bar
            // or QR cell. y is the page row to scan, not always the field's own: the linear
            // barcodes start at row 10 and are 50 high, so row 30 runs through their bars, while 9
            // is the top row of the QR codes.
            int x, y, module;
            bool qr;
        };
        const std::vector<Symbol> symbols {
            { "TSPL BARCODE narrow 3", Protocol::Tspl,
                "SIZE 60 mm,20 mm\r\nCLS\r\nBARCODE "
                "17,10,\"128\",50,0,0,3,6,\"2309922101\"\r\nPRINT 1\r\n",
                17, 30, 3, false },
            { "ZPL ^BY2 ^BC", Protocol::Zpl,
                "^XA^PW480^LL100^FO21,10^BY2^BCN,50,N,N,N^FD2309922101^FS^XZ", 21, 30, 2, false },
            { "TSPL QRCODE cell 5", Protocol::Tspl,
                "SIZE 40 mm,40 mm\r\nCLS\r\nQRCODE 9,9,M,5,A,0,\"HELLO\"\r\nPRINT 1\r\n", 9, 9, 5,
                true },
            { "ZPL ^BQ magnification 4", Protocol::Zpl,
                "^XA^PW320^LL320^FO9,9^BQN,2,4^FDMA,HELLO^FS^XZ", 9, 9, 4, true },
        };
        for (const Symbol& s : symbols) {
            SCOPED_TRACE(s.name);
            const auto pages = pagesOf(decode(s.protocol, s.bytes));
            ASSERT_EQ(pages.size(), 1u);
            const QImage& page = pages[0];
            int first = 0;
            // The width is tested first so that black() is never asked for a dot outside the page.
            // On a white row the scan stops at page.width(), and the check of first then fails.
            while (first < page.width() && !black(page, first, s.y))
                ++first;
            EXPECT_EQ(first, s.x);
            const std::vector<int> runs = blackRuns(page, s.y);
            // A row without black has no front() to read further down, so the test ends here.
            ASSERT_FALSE(runs.empty());
            // With a module of 3, bars of 3, 6 or 9 dots pass, while one of 7 shows that a module
            // was not drawn in whole dots.
            for (int run : runs)
                EXPECT_EQ(run % s.module, 0) << "a bar of " << run << " dots";
            if (s.qr) {
                // The scanned row is the top edge of the finder pattern, seven black cells in a
                // row: 35 dots for a cell of 5, 28 for a cell of 4.
                EXPECT_EQ(runs.front(), 7 * s.module);
            }
            // Gaps too: every white run between the first and the last black dot.
            int last = page.width() - 1;
            // Stops at first at the latest, so the scan cannot run off the left side of the page.
            while (last > first && !black(page, last, s.y))
                --last;
            int gap = 0;
            // Both ends of this range are black, so each gap is closed inside the loop and none is
            // left over afterwards. The margins outside it are not measured, as their width
            // depends on the label and need not be a multiple of the module.
            for (int x = first; x <= last; ++x) {
                if (!black(page, x, s.y)) {
                    ++gap;
                } else if (gap) {
                    EXPECT_EQ(gap % s.module, 0) << "a gap of " << gap << " dots at " << x;
                    // Starts the next gap from zero; otherwise widths would add up, and a wrong
                    // gap could be hidden by the one after it.
                    gap = 0;
                }
            }
        }
    }

} // namespace
} // namespace tarnvel::printersim::testing

#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The template model: plain data, no Qt. Lengths are millimetres, font sizes points, colours
// "#rrggbb" texts (empty = none). The file format that stores it is described in FORMAT.md.
namespace tarnvel::engine {

// Names a band or an object for as long as the report lives, across edits, undo and saving:
// unique among all bands and objects of one report, saved in the file. 0 = none (not yet given).
using ElementId = std::uint32_t;

struct Margins {
    double left = 10;
    double top = 10;
    double right = 10;
    double bottom = 10;
    bool operator==(const Margins&) const = default;
};

enum class Orientation { Portrait, Landscape };

struct PageSettings {
    std::string paper = "A4"; // a known paper name, or "Custom" with width and height below
    double widthMm = 210;     // portrait width; kept in step with a named paper
    double heightMm = 297;
    Orientation orientation = Orientation::Portrait;
    Margins margins;
    bool continuous = false;  // page height follows the content (receipt rolls)
    int columns = 1;          // data bands flow across this many columns (label sheets)
    double columnGapMm = 0;
    std::string printer = "Default"; // "Default" is the system's default printer
    int copies = 1;
    double offsetXMm = 0;     // shifts every page on the paper, to line up pre-printed forms
    double offsetYMm = 0;
    bool operator==(const PageSettings&) const = default;
};

struct FontSpec {
    std::string family = "宋体";
    double sizePt = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec&) const = default;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct Frame {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    double widthMm = 0.2;
    std::string color = "#000000";
    bool any() const { return left || top || right || bottom; }
    bool operator==(const Frame&) const = default;
};

enum class ObjectKind { Text, Line, Rect, Barcode, Image, Gradient };
// Which way a gradient's colour changes: from left to right, or from top to bottom.
enum class GradientDirection { Horizontal, Vertical };
// The barcode kinds; each is described once in symbologies.cpp.
enum class Symbology { Code128, Ean13, Code39, QrCode, Ean8, UpcA, Itf14, Code93, Codabar, DataMatrix, Pdf417 };

struct ReportObject {
    ElementId id = 0;
    std::string name;
    ObjectKind kind = ObjectKind::Text;
    double x = 0; // relative to the band (or the column) in mm
    double y = 0;
    double width = 0;
    double height = 0;

    // Text: literal text with [expression] parts. Barcode: the data, same notation.
    std::string text;
    FontSpec font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool canGrow = false;
    bool canShrink = false;
    int rotation = 0;       // 0, 90, 180 or 270 degrees, counter-clockwise
    std::string format;     // display format of a lone expression: "#,##0.00", "yyyy-mm-dd", ...
    std::string textColor = "#000000";
    std::string fill;       // background (texts, rectangles)
    Frame frame;            // texts and rectangles; a line uses its width and colour, a gradient
                            // its outline as a rectangle does

    // Gradient: the colour at the start (left or top) and at the end (right or bottom).
    std::string startColor = "#ffffff";
    std::string endColor = "#808080";
    GradientDirection direction = GradientDirection::Horizontal;

    Symbology symbology = Symbology::Code128;
    bool showText = true;   // barcode human-readable text

    // Printed only where this expression (without brackets) is true; empty: always.
    std::string printWhen;
    // Texts: where this expression is true, the text prints in this colour, bold and on this
    // fill (each only when given), e.g. a negative amount in red.
    std::string styleWhen;
    std::string styleTextColor;
    bool styleBold = false;
    std::string styleFill;

    // Image: an embedded image id, or a field holding the image bytes ("B.\"图片\"").
    std::string image;
    std::string imageField;
    bool keepAspect = true;

    bool operator==(const ReportObject&) const = default;
};

enum class BandKind {
    ReportTitle,
    PageHeader,
    ColumnHeader, // repeated at the top of every page while its data band prints
    GroupHeader,
    MasterData,
    GroupFooter,
    Footer,       // after the last record of its data band
    PageFooter,
    ReportSummary,
};

struct Band {
    ElementId id = 0;
    std::string name;
    BandKind kind = BandKind::MasterData;
    double height = 10;
    std::string dataset;      // MasterData: "A".."D"; empty prints the band once
    std::string condition;    // GroupHeader: the expression whose change starts a group
    int rowsPerPage = 0;      // MasterData: a fixed number of rows per page, filled with empty rows
    bool keepTogether = false; // GroupHeader: keep with the group's first row
    bool canGrow = false;
    bool canShrink = false;
    bool printOnFirstPage = true; // PageHeader, PageFooter
    std::string printWhen;    // printed (and taking height) only where this expression is true
    std::vector<ReportObject> objects;
    bool operator==(const Band&) const = default;
};

struct EmbeddedImage {
    std::string id;
    std::vector<std::uint8_t> data; // PNG or JPEG bytes
    bool operator==(const EmbeddedImage&) const = default;
};

struct Report {
    // 1: no element ids; 2: every band and object carries its id; 3: gradient objects; 4: the
    // barcode kinds EAN-8 to PDF417, print conditions and conditional style (FORMAT.md,
    // "Versions"). The highest version this program reads.
    static constexpr int FormatVersion = 4;
    std::string name;
    PageSettings page;
    std::vector<Band> bands;
    std::vector<EmbeddedImage> images;
    bool operator==(const Report&) const = default;
};

// Gives every band and object without an id (0), or with one already taken, a fresh id above
// the highest in use. Returns the highest id in the report afterwards.
ElementId assignElementIds(Report& report);

struct PaperSize {
    const char* name;    // the file's key: "Roll80"
    double widthMm;
    double heightMm;
    const char* caption; // what an operator reads (UTF-8): "80毫米卷纸"
};

// The named papers; lookups are case-insensitive. Nothing for an unknown name.
const PaperSize* findPaper(const std::string& name);
const std::vector<PaperSize>& knownPapers();

} // namespace tarnvel::engine

#pragma once

#include "engine/model/model.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnvel::engine {

class FunctionRegistry;

// What a template would print wrong, or not at all, found before it prints. An error means the
// printout fails or is plainly wrong (an expression that does not parse, an object beyond the
// paper or wholly outside its band, a data band of no height, a picture that is no picture); a
// warning something that usually is a mistake (an object crossing its band's edge or into the
// margin, overlapping texts, a field the tables do not have, two data bands over one dataset).
enum class CheckSeverity { Error, Warning };

enum class CheckIssue {
    OutsidePaper,        // an object (partly) beyond the paper's edge: cut off in print
    InMargin,            // an object reaching into the margin or the next column
    OutsideBand,         // an object wholly above or below its band: prints over another band
    CrossesBand,         // an object reaching over its band's edge
    BandTooTall,         // a band higher than the printable height of a page
    ZeroHeightDataBand,  // every row prints over the next
    DataBandsOverlap,    // two data bands print the records of the same dataset
    ObjectsOverlap,      // two texts or barcodes of a band cover each other
    BadExpression,       // a text, barcode data or group condition that does not parse
    UnknownFunction,
    UnknownField,        // a field or dataset the given tables do not have: prints empty
    NotAPicture,         // embedded bytes that are no PNG or JPEG picture
    MissingPicture,      // an image object naming an embedded picture that is not there
    BadStructure,        // the band order the engine refuses (a footer without a data band...)
    BadBarcodeData,      // barcode data its kind cannot carry: printed as plain text
};

struct CheckFinding {
    CheckSeverity severity = CheckSeverity::Error;
    CheckIssue issue = CheckIssue::BadExpression;
    ElementId element = 0;   // the band or object; 0 for the page or the report as a whole
    std::string where;       // by name, as the designer shows it: "明细 · 金额"
    std::string message;     // what is wrong, in the operator's words (Chinese)
    int position = -1;       // for an expression: byte offset into the element's text; -1 none
};

// The fields a template may use, by dataset ("A".."D"); datasets not listed are unknown.
using CheckFields = std::map<std::string, std::vector<std::string>>;

// At most this many findings of one issue and severity are listed; beyond them one more finding
// of that issue (element 0, no place) tells how many more there are: "另有 3949 处对象重叠未列出".
constexpr std::size_t MaxFindingsPerKind = 50;

// Checks a template, element by element, in band and object order (the page first). With
// `fields` the field references are checked against them too; without, only their syntax.
// Pure: reads the report, never changes it, needs no display.
std::vector<CheckFinding> checkTemplate(const Report& report, const FunctionRegistry& functions,
    const std::optional<CheckFields>& fields = std::nullopt);

bool hasErrors(const std::vector<CheckFinding>& findings);

// Whether the bytes are a PNG or JPEG picture that decodes: what an image object can print.
bool isPngOrJpeg(const std::uint8_t* data, std::size_t size);

// How a finding reads on one line: "错误  明细 · 金额：……".
std::string findingLine(const CheckFinding& finding);

} // namespace tarnvel::engine

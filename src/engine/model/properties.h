#pragma once

#include "engine/model/model.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// Every property of the page, a band and an object, described once. The template file's reader,
// writer and validation (reportfile.cpp), the document's edit commands (templatedocument.h) and
// the designer's property grid all walk these lists, so a new property is one entry here.
//
// Beyond the agreed kinds there are `Number` (a plain number with its unit, e.g. a font size in
// points; `Length` is always millimetres) and `Margins` (the page's four margins, one value), and
// `Font` and `Frame` values have descriptions of their own parts (`fontProperties()`,
// `frameProperties()`) that the file and a grid use for the nested keys.
namespace tarnvel::engine {

// The key naming a band or an object, which load errors also quote to say where they are.
inline constexpr const char* NameKey = "name";

enum class PropertyKind {
    Length,     // double, millimetres
    Number,     // double, in `unit`
    Integer,    // int
    Bool,       // bool
    Text,       // std::string
    Expression, // std::string the engine evaluates: a text with [..] parts, a group condition
    Enum,       // std::string: one of `choices` by its file name
    Color,      // std::string "#rrggbb" or "#aarrggbb"; empty = none
    Font,       // FontSpec
    Frame,      // Frame
    Margins,    // Margins
};

// The value of one property as the grid shows and edits it; which alternative goes with which
// kind is listed at PropertyKind.
using PropertyValue = std::variant<double, int, bool, std::string, FontSpec, Frame, Margins>;

struct EnumChoice {
    std::string name; // as in the file
    QString caption;  // as an operator sees it
};

// What a property is, independent of where its value lives.
struct PropertyInfo {
    std::string key;  // the file's key and the edit commands' key
    PropertyKind kind = PropertyKind::Text;
    QString caption;  // the grid's caption
    QString unit;     // "mm", "pt", "°" or empty
    std::optional<double> minimum; // Length, Number, Integer: the allowed range (inclusive)
    std::optional<double> maximum;
    std::string rangeError;        // the message for a value out of that range
    std::vector<EnumChoice> choices; // Enum
    bool readOnly = false;         // shown but not edited in a grid (an object's kind)
    bool alwaysWritten = false;    // written to the file even when equal to the default
    bool movesElement = false;     // a change moves the element in print (a band's kind): views rebuild
    // The band kinds (bit 1 << BandKind) or object kinds (bit 1 << ObjectKind) the grid shows it
    // for; the file accepts every property on every element, as it always has.
    std::uint32_t appliesTo = ~0u;
};

template<typename T>
struct PropertyDescription : PropertyInfo {
    PropertyValue defaultValue; // the value of a default-constructed element
    std::function<PropertyValue(const T&)> get;
    std::function<void(T&, const PropertyValue&)> set;
    // A rule beyond type, range and choices: the message for a refused value, or empty.
    // When present it replaces the choices check (the paper accepts its names in any case).
    std::function<std::string(const PropertyValue&)> check;
    // Whether the file carries the value; by default when it differs from defaultValue.
    std::function<bool(const T&)> written;

    bool isWritten(const T& element) const
    {
        if (alwaysWritten)
            return true;
        return written ? written(element) : !(get(element) == defaultValue);
    }
};

using PageProperty = PropertyDescription<PageSettings>;
using BandProperty = PropertyDescription<Band>;
using ObjectProperty = PropertyDescription<ReportObject>;
using FontProperty = PropertyDescription<FontSpec>;
using FrameProperty = PropertyDescription<Frame>;

// In file order.
const std::vector<PageProperty>& pageProperties();
const std::vector<BandProperty>& bandProperties();
const std::vector<ObjectProperty>& allObjectProperties();
const std::vector<FontProperty>& fontProperties();
const std::vector<FrameProperty>& frameProperties();

// What the grid shows for one kind of band or object.
std::vector<const BandProperty*> bandProperties(BandKind kind);
std::vector<const ObjectProperty*> objectProperties(ObjectKind kind);

const PageProperty* findPageProperty(const std::string& key);
const BandProperty* findBandProperty(const std::string& key);
const ObjectProperty* findObjectProperty(const std::string& key);

// Empty when `value` is of the property's kind, inside its range and one of its choices;
// otherwise the reason, as load errors and refused edits give it.
std::string checkValue(const PropertyInfo& info, const PropertyValue& value, bool checkChoices = true);
template<typename T>
std::string checkValue(const PropertyDescription<T>& description, const PropertyValue& value)
{
    const PropertyInfo& info = description;
    if (std::string reason = checkValue(info, value, !description.check); !reason.empty() || !description.check)
        return reason;
    return description.check(value);
}

// Rules that span several properties of one element: the reason, or empty.
std::string checkBand(const Band& band);
std::string checkPage(const PageSettings& page);

// The file names and captions of the model's enums.
const std::vector<EnumChoice>& bandKindChoices();
const std::vector<EnumChoice>& objectKindChoices();
std::string bandKindName(BandKind kind);
std::string objectKindName(ObjectKind kind);
std::optional<BandKind> bandKindFromName(const std::string& name);
std::optional<ObjectKind> objectKindFromName(const std::string& name);

} // namespace tarnvel::engine

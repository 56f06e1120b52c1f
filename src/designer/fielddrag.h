#pragma once

#include "engine/model/model.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QMimeData;

namespace tarnvel::designer {

// A field dragged from the data tree onto the canvas. Carried as UTF-8 JSON under
// FieldMimeType: {"dataset":"B","field":"货号","kind":"text","width":20,"caption":"货号"}; kind is one
// of "text", "number", "datetime", "date", "integer", "blob" (the table JSON's kind names),
// width is in characters (0 when the kind has none), caption is what a column heading shows.
inline constexpr char FieldMimeType[] = "application/x-tarnvel-field";

struct FieldDrag {
    QString dataset;
    QString field;
    QString kind = QStringLiteral("text");
    int width = 0;
    QString caption;
};

QByteArray encodeFieldDrag(const FieldDrag& field);
std::optional<FieldDrag> decodeFieldDrag(const QByteArray& bytes);
// The drag payload for the data tree: the JSON above, plus the reference as plain text.
QMimeData* fieldMimeData(const FieldDrag& field);

// Sizes of the default font that field objects are cut to.
struct FieldMetrics {
    double charWidthMm = 1.8; // one narrow character
    double lineHeightMm = 5;  // one line of text with the padding
};

// The object a dropped field becomes, its top-left corner at (x, y) in band millimetres: a text
// bound to the field ([B."货号"]), as wide as the field's characters (numbers to the right), or
// an image fed by a blob field. `maxWidth` is the band's width.
engine::ReportObject fieldObject(const FieldDrag& field, double x, double y, double maxWidth,
    const FieldMetrics& metrics);
// The column heading for the same field, framed like the object below it.
engine::ReportObject captionObject(const FieldDrag& field, const engine::ReportObject& fieldObject, double y);

// `B."货号"`: the reference inside the brackets.
std::string fieldReference(const FieldDrag& field);

} // namespace tarnvel::designer

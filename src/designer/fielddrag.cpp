/*
 * Carries a field from the data tree to the canvas and turns it into report objects.
 * fieldMimeData() packs the field as JSON plus a readable reference, and decodeFieldDrag() checks
 * and restores it on the receiving side. fieldObject() then sizes and places the object, and
 * captionObject() derives the heading from that finished object, so it has to be called second.
 */
#include "designer/fielddrag.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

#include <algorithm>
#include <cmath>

namespace tarnvel::designer {

QByteArray encodeFieldDrag(const FieldDrag& field)
{
    QJsonObject o;
    o.insert(QStringLiteral("dataset"), field.dataset);
    o.insert(QStringLiteral("field"), field.field);
    o.insert(QStringLiteral("kind"), field.kind);
    o.insert(QStringLiteral("width"), field.width);
    o.insert(QStringLiteral("caption"), field.caption);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<FieldDrag> decodeFieldDrag(const QByteArray& bytes)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    FieldDrag f;
    f.dataset = o.value(QStringLiteral("dataset")).toString();
    f.field = o.value(QStringLiteral("field")).toString();
    f.kind = o.value(QStringLiteral("kind")).toString(QStringLiteral("text"));
    // A missing or non-integer width reads as 0, which makes text fields fall back to a default
    // size; the upper bound keeps a bad payload from producing huge objects.
    f.width = std::clamp(o.value(QStringLiteral("width")).toInt(), 0, 10000);
    f.caption = o.value(QStringLiteral("caption")).toString();
    // A reference the expression language cannot hold (no field, a quote in the name) is refused
    // rather than turned into a broken expression.
    if (f.field.isEmpty() || f.field.contains(QLatin1Char('"')) || f.dataset.contains(QLatin1Char('"')))
        return std::nullopt;
    // A heading built from this field then has text even when the payload named no caption.
    if (f.caption.isEmpty())
        f.caption = f.field;
    return f;
}

std::string fieldReference(const FieldDrag& field)
{
    std::string ref;
    // Without a dataset the dot is dropped too, leaving just the quoted field name.
    if (!field.dataset.isEmpty())
        ref = field.dataset.toStdString() + ".";
    return ref + "\"" + field.field.toStdString() + "\"";
}

QMimeData* fieldMimeData(const FieldDrag& field)
{
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(FieldMimeType), encodeFieldDrag(field));
    mime->setText(QStringLiteral("[%1]").arg(QString::fromStdString(fieldReference(field))));
    return mime;
}

namespace {

// Characters shown for kinds without a width.
int shownCharacters(const FieldDrag& f)
{
    // A text field of unknown width (0) is sized as 10 characters.
    if (f.kind == QLatin1String("text"))
        return f.width > 0 ? f.width : 10;
    if (f.kind == QLatin1String("number"))
        return 12;
    if (f.kind == QLatin1String("datetime"))
        return 19;
    if (f.kind == QLatin1String("date"))
        return 10;
    if (f.kind == QLatin1String("integer"))
        return 8;
    return 10;
}

// The small slack keeps a rounding error in the division from adding a whole step to a value
// already on the grid.
double roundUp(double mm, double step) { return std::ceil(mm / step - 1e-9) * step; }

} // namespace

engine::ReportObject fieldObject(const FieldDrag& field, double x, double y, double maxWidth, const FieldMetrics& metrics)
{
    engine::ReportObject o;
    o.x = x;
    o.y = y;
    o.name = field.field.toStdString();
    const bool isNumber = field.kind == QLatin1String("number") || field.kind == QLatin1String("integer");
    if (field.kind == QLatin1String("blob")) {
        o.kind = engine::ObjectKind::Image;
        o.imageField = fieldReference(field);
        o.width = 20;
        o.height = 20;
    } else {
        o.kind = engine::ObjectKind::Text;
        o.text = "[" + fieldReference(field) + "]";
        // With 1.8 mm characters a number takes 12 * 1.8 + 1.0 = 22.6 mm, rounded up to 23.0.
        o.width = roundUp(shownCharacters(field) * metrics.charWidthMm + 1.0, 0.5);
        o.height = roundUp(metrics.lineHeightMm, 0.5);
        o.wordWrap = false;
        o.vAlign = engine::VAlign::Middle;
        if (isNumber)
            o.hAlign = engine::HAlign::Right;
    }
    // The width is cut first, then x is moved left until the object fits: 23 mm dropped at 180 in
    // a 190 mm band lands at 167. A `maxWidth` of 0 or less turns the limits off.
    if (maxWidth > 0) {
        o.width = std::min(o.width, maxWidth);
        o.x = std::clamp(o.x, 0.0, std::max(0.0, maxWidth - o.width));
    }
    return o;
}

engine::ReportObject captionObject(const FieldDrag& field, const engine::ReportObject& object, double y)
{
    engine::ReportObject c;
    c.kind = engine::ObjectKind::Text;
    c.name = field.caption.toStdString() + "标题";
    c.text = field.caption.toStdString();
    c.x = object.x;
    c.y = y;
    c.width = object.width;
    // An image's height would make far too tall a heading, so a fixed 5 mm is used there.
    c.height = object.kind == engine::ObjectKind::Text ? object.height : 5;
    c.hAlign = engine::HAlign::Center;
    c.vAlign = engine::VAlign::Middle;
    c.wordWrap = false;
    c.font = object.font;
    c.font.bold = true;
    c.frame = object.frame;
    return c;
}

} // namespace tarnvel::designer

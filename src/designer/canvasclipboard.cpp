/*
 * Turns copied report objects into clipboard data and back, and finds a free spot for pasted ones.
 * Copying wraps the objects in a small one-band report and serializes it; reading parses that
 * report and flattens its bands into one list of objects plus images. placeWithoutCovering works
 * apart from the clipboard format and changes the added objects in place.
 */
#include "designer/canvasclipboard.h"

#include "engine/model/reportfile.h"

#include <QMimeData>

#include <algorithm>
#include <cmath>

namespace tarnvel::designer {

QMimeData* objectsMimeData(const std::vector<engine::ReportObject>& objects, const engine::Report& source,
    const std::string& bandName)
{
    engine::Report clip;
    clip.name = source.name;
    engine::Band band;
    band.name = bandName;
    double bottom = 0;
    for (const engine::ReportObject& o : objects)
        bottom = std::max(bottom, o.y + o.height);
    // The band reaches down to the lowest object's bottom edge and is never lower than 1 mm, even
    // for an empty list.
    band.height = std::max(1.0, bottom);
    band.objects = objects;
    clip.bands.push_back(std::move(band));
    // Takes along just the images these objects refer to, each id once even when several objects
    // show the same one.
    for (const engine::ReportObject& o : objects)
        for (const engine::EmbeddedImage& img : source.images)
            if (!o.image.empty() && img.id == o.image
                && std::none_of(clip.images.begin(), clip.images.end(), [&](const auto& i) { return i.id == img.id; }))
                clip.images.push_back(img);
    // Created without a parent: the caller takes ownership.
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(ObjectsMimeType), QByteArray::fromStdString(engine::serializeReport(clip)));
    return mime;
}

std::optional<ClipboardObjects> readObjectsMime(const QMimeData* mime)
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(ObjectsMimeType)))
        return std::nullopt;
    Result<engine::Report> report = engine::parseReport(mime->data(QString::fromLatin1(ObjectsMimeType)).toStdString());
    if (!report || report->bands.empty())
        return std::nullopt;
    ClipboardObjects clip;
    clip.bandName = report->bands.front().name;
    // Objects of further bands are accepted too, though the name comes from the first band.
    for (engine::Band& band : report->bands)
        for (engine::ReportObject& o : band.objects) {
            o.id = 0;
            clip.objects.push_back(std::move(o));
        }
    clip.images = std::move(report->images);
    return clip;
}

void placeWithoutCovering(std::vector<engine::ReportObject>& added, const std::vector<engine::ReportObject>& existing)
{
    const auto covers = [&] {
        for (const engine::ReportObject& a : added)
            for (const engine::ReportObject& e : existing)
                if (a.kind == e.kind && std::abs(a.x - e.x) < 0.01 && std::abs(a.y - e.y) < 0.01
                    && std::abs(a.width - e.width) < 0.01 && std::abs(a.height - e.height) < 0.01)
                    return true;
        return false;
    };
    // The added objects shift as a group, so their arrangement among themselves is kept. With one
    // original at 10, 10, a copy lands at 12, 12. The search ends after 50 steps, 100 mm, even if
    // something is still covered.
    for (int step = 0; step < 50 && covers(); ++step)
        for (engine::ReportObject& a : added) {
            a.x += 2;
            a.y += 2;
        }
}

} // namespace tarnvel::designer

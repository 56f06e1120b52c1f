#pragma once

#include "engine/model/model.h"

#include <optional>
#include <string>
#include <vector>

class QMimeData;

namespace tarnvel::designer {

// Objects on the system clipboard, so they paste into another template (in this designer or
// another one). The payload is a template in the .fr5 JSON form holding one band with the copied
// objects (band-relative positions) and the embedded images they show.
inline constexpr char ObjectsMimeType[] = "application/x-tarnvel-objects";

struct ClipboardObjects {
    std::string bandName; // the band they were copied from
    std::vector<engine::ReportObject> objects; // ids cleared: the target gives new ones
    std::vector<engine::EmbeddedImage> images;
};

QMimeData* objectsMimeData(const std::vector<engine::ReportObject>& objects, const engine::Report& source,
    const std::string& bandName);
// Nothing when the clipboard holds no objects or a payload that is not a valid template.
std::optional<ClipboardObjects> readObjectsMime(const QMimeData* mime);

// Shifts `added` down and right in 2 mm steps while any of them would lie exactly on an object of
// the same kind already in the band, so a paste or duplicate is seen beside its original.
void placeWithoutCovering(std::vector<engine::ReportObject>& added, const std::vector<engine::ReportObject>& existing);

} // namespace tarnvel::designer

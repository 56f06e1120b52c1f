#pragma once

#include "designer/datatree.h"
#include "engine/model/model.h"

#include <QString>

#include <string>
#include <vector>

namespace tarnvel::designer {

// The band kinds in the order a report stacks them, with the captions the designer shows.
struct BandKindInfo {
    engine::BandKind kind;
    QString caption;
};
const std::vector<BandKindInfo>& bandKinds();
QString bandKindCaption(engine::BandKind kind);

// A new band of `kind` for the report: a name not yet used ("主数据2"), a height of 10 mm; a data
// band takes the detail dataset ("B") when the owner made it available, else the first one; a
// group header groups by that dataset's first field, as a header without a condition is invalid.
engine::Band newBand(const engine::Report& report, engine::BandKind kind, const std::vector<DesignerDataset>& datasets);

// Where a band of `kind` goes: right after the band `afterIndex` when one is given (>= 0),
// otherwise after the last band that stacks before it (a column header before its data band,
// a group footer after it...).
int insertIndexFor(const engine::Report& report, engine::BandKind kind, int afterIndex = -1);

} // namespace tarnvel::designer

/*
 * Supplies the starting values and the position of a band to be added to a report. One static
 * table gives both the captions and the stacking ranks, so moving an entry also changes where new
 * bands go. newBand reads the report to find a free name but does not insert anything; the index
 * comes separately from insertIndexFor.
 */
#include "designer/bandediting.h"

#include <algorithm>

namespace tarnvel::designer {

using engine::BandKind;

const std::vector<BandKindInfo>& bandKinds()
{
    static const std::vector<BandKindInfo> kinds {
        { BandKind::ReportTitle, QStringLiteral("报表标题") },
        { BandKind::PageHeader, QStringLiteral("页眉") },
        { BandKind::ColumnHeader, QStringLiteral("列头") },
        { BandKind::GroupHeader, QStringLiteral("分组头") },
        { BandKind::MasterData, QStringLiteral("主数据") },
        { BandKind::GroupFooter, QStringLiteral("分组尾") },
        { BandKind::Footer, QStringLiteral("数据尾") },
        { BandKind::ReportSummary, QStringLiteral("报表合计") },
        { BandKind::PageFooter, QStringLiteral("页脚") },
    };
    return kinds;
}

QString bandKindCaption(BandKind kind)
{
    for (const BandKindInfo& info : bandKinds())
        if (info.kind == kind)
            return info.caption;
    return {};
}

namespace {

// Position in bandKinds(), from 0 for the report title to 8 for the page footer. A kind absent
// from the table gets 9 and so ranks last.
int rank(BandKind kind)
{
    const auto& kinds = bandKinds();
    const auto at = std::find_if(kinds.begin(), kinds.end(), [kind](const BandKindInfo& i) { return i.kind == kind; });
    return static_cast<int>(at - kinds.begin());
}

} // namespace

engine::Band newBand(const engine::Report& report, BandKind kind, const std::vector<DesignerDataset>& datasets)
{
    engine::Band band;
    band.kind = kind;
    band.height = 10;
    const QString caption = bandKindCaption(kind);
    // Takes the lowest free number, so the gap left by a deleted band is filled again.
    for (int n = 1;; ++n) {
        const std::string name = (caption + QString::number(n)).toStdString();
        const bool taken = std::any_of(report.bands.begin(), report.bands.end(), [&](const engine::Band& b) { return b.name == name; });
        if (!taken) {
            band.name = name;
            break;
        }
    }
    const DesignerDataset* data = nullptr;
    // The first dataset is the fallback, replaced when "B" turns up; data stays null for an empty
    // list.
    for (const DesignerDataset& d : datasets)
        if (!data || d.name == "B")
            data = &d;
    if (kind == BandKind::MasterData && data)
        band.dataset = data->name;
    if (kind == BandKind::GroupHeader) {
        // Dataset B with first field code gives B."code"; without a dataset or field the constant
        // 1 is used.
        band.condition = data && !data->fields.empty() ? data->name + ".\"" + data->fields.front().name + "\"" : "1";
    }
    return band;
}

int insertIndexFor(const engine::Report& report, BandKind kind, int afterIndex)
{
    const int count = static_cast<int>(report.bands.size());
    if (afterIndex >= 0 && afterIndex < count)
        return afterIndex + 1;
    // After the last band that stacks no later than this kind; at the top when there is none.
    int index = 0;
    // With page header, data band and page footer present, a group footer (rank 5) comes after
    // ranks 1 and 4 but not 8, so it gets index 2.
    for (int i = 0; i < count; ++i)
        if (rank(report.bands[static_cast<std::size_t>(i)].kind) <= rank(kind))
            index = i + 1;
    return index;
}

} // namespace tarnvel::designer

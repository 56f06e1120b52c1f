// The barcode label: a 40 x 60 mm hang tag, one label a record of dataset "B".
#include "core/catalogue/labelcatalogue.h"
#include "templates/gen/defaulttemplates.h"
#include "templates/gen/formkit.h"

namespace tarnvel::templategen {

using engine::Band;
using engine::BandKind;
using engine::HAlign;
using engine::Report;

Report labelForm()
{
    Report report;
    report.name = "商品条码";
    report.page.paper = "Custom";
    report.page.widthMm = 40;
    report.page.heightMm = 60;
    report.page.margins = { 2, 2, 2, 2 };
    // The 2 mm margins leave 40 - 2 - 2 = 36 mm. Objects are placed relative to the band, so x
    // runs from 0 to 36.
    constexpr double width = 36;

    // Slightly lower than the page, so that exactly one label lands on each tag.
    Band tag = band("吊牌", BandKind::MasterData, 55, "B");
    // Both helpers append to `tag` by reference. With wrapping off, a long brand or article name
    // stays on one line instead of pushing a second one into the row below.
    auto centred = [&](std::string name, double y, double h, std::string content, double size, bool bold) {
        auto o = text(std::move(name), 0, y, width, h, std::move(content), size, bold);
        o.hAlign = HAlign::Center;
        o.wordWrap = false;
        tag.objects.push_back(o);
    };
    // The box starts at x = 1 and is 35 mm wide, ending at the right edge. Its 4 mm height equals
    // the step between the calls (12.5, 16.5, 20.5 and so on), so neighbouring lines touch but do
    // not overlap.
    auto line = [&](std::string name, double y, std::string content, double size = SmallFont) {
        tag.objects.push_back(clipped(text(std::move(name), 1, y, width - 1, 4, std::move(content), size)));
    };
    centred("品牌", 0, 6, part("B", "品牌"), 12, true);
    centred("商品名称", 6, 5, part("B", "商品名称"), BodyFont, false);
    tag.objects.push_back(hline("分隔线", 0, 11.5, width, 0.2));
    line("货号", 12.5, "货号：" + part("B", "商品编码"));
    line("颜色", 16.5, "颜色：" + part("B", "颜色"));
    line("尺码", 20.5, "尺码：" + part("B", "尺码"));
    line("等级", 24.5, "等级：" + part("B", "等级"));
    line("执行标准", 28.5, "执行标准：" + part("B", "执行标准"), 7); // "GB/T 2660-2017" in one line
    {
        auto caption = text("价格标题", 1, 33, 12, 7, "零售价", BodyFont);
        tag.objects.push_back(caption);
        auto price = text("零售价", 12, 33, width - 12, 7, "¥" + part("B", "零售价"), 14, true);
        price.hAlign = HAlign::Right;
        price.format = AmountFormat;
        tag.objects.push_back(price);
    }
    // Ends at 41 + 13.5 = 54.5 mm, just inside the 55 mm band; a taller barcode needs room taken
    // from the lines above.
    engine::ReportObject barcode;
    barcode.name = "条码";
    barcode.kind = engine::ObjectKind::Barcode;
    barcode.x = 1;
    barcode.y = 41;
    barcode.width = width - 2;
    barcode.height = 13.5;
    barcode.symbology = engine::Symbology::Code128;
    barcode.text = part("B", "条码");
    barcode.font.sizePt = 7;
    tag.objects.push_back(barcode);
    // The report gets a copy of the band, so every object has to be in `tag` by now.
    report.bands.push_back(tag);
    return report;
}

} // namespace tarnvel::templategen

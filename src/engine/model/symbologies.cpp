/*
 * Holds one table of barcode kinds and applies the data rules its rows describe. symbologyInfo
 * looks up a row, barcodeDataProblem tests data against it and returns a message for the operator
 * or an empty string, and encoderData puts the data into the form handed to the encoder. Run the
 * check before encoderData: that step drops a check digit without looking at it.
 */
#include "engine/model/symbologies.h"

#include <zint.h>

#include <algorithm>

namespace tarnvel::engine {

namespace {

using D = SymbologyInfo::Data;
using N = SymbologyInfo::Native;

// Compares characters directly, so it does not depend on the locale and takes negative char
// values, which std::isdigit does not.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The GS1 check digit of `digits` (EAN-8, EAN-13, UPC-A, ITF-14): weights 3 and 1 from the right.
char gs1CheckDigit(std::string_view digits)
{
    // For "690123456789" the sum from the right is 9*3 + 8 + 7*3 + 6 + 5*3 + 4 + 3*3 + 2 + 1*3 + 0
    // + 9*3 + 6 = 128, so the check digit is 2. The input must be digits already.
    int sum = 0;
    bool three = true;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, three = !three)
        sum += (*it - '0') * (three ? 3 : 1);
    // The outer % 10 is for sums that are a multiple of ten, where 10 - 0 would give 10 instead of
    // 0.
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

bool isCodabarStartStop(char c) { return (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd'); }

} // namespace

// Built on the first call and kept for the program's run, so references to rows stay valid. For
// the Gs1Digits rows the first number is the count without the check digit; for the Any rows the
// second is the byte limit. The first row is also the fallback of symbologyInfo.
const std::vector<SymbologyInfo>& symbologies()
{
    // In the order the designer lists them: the common linear kinds, the retail numbers, the
    // two-dimensional kinds.
    static const std::vector<SymbologyInfo> table {
        { Symbology::Code128, "code128", "Code 128", BARCODE_CODE128, D::Ascii, 0, 0, "TARNVEL128", false, N::Code128, 1 },
        { Symbology::Code39, "code39", "Code 39", BARCODE_CODE39, D::Code39, 0, 0, "TARNVEL39", false, N::None, 1 },
        { Symbology::Code93, "code93", "Code 93", BARCODE_CODE93, D::Ascii, 0, 0, "TARNVEL93", false, N::None, 4 },
        { Symbology::Codabar, "codabar", "Codabar", BARCODE_CODABAR, D::Codabar, 0, 0, "A40156B", false, N::None, 4 },
        { Symbology::Ean13, "ean13", "EAN-13", BARCODE_EANX, D::Gs1Digits, 12, 0, "690123456789", false, N::None, 1 },
        { Symbology::Ean8, "ean8", "EAN-8", BARCODE_EANX, D::Gs1Digits, 7, 0, "6901234", false, N::None, 4 },
        { Symbology::UpcA, "upca", "UPC-A", BARCODE_UPCA, D::Gs1Digits, 11, 0, "03600029145", false, N::None, 4 },
        { Symbology::Itf14, "itf14", "ITF-14", BARCODE_ITF14, D::Gs1Digits, 13, 0, "1690123456789", false, N::None, 4 },
        { Symbology::QrCode, "qr", "二维码", BARCODE_QRCODE, D::Any, 0, 2953, "XS24121400001", true, N::QrCode, 1 },
        { Symbology::DataMatrix, "datamatrix", "Data Matrix", BARCODE_DATAMATRIX, D::Any, 0, 1556, "XS24121400001", true, N::None, 4 },
        { Symbology::Pdf417, "pdf417", "PDF417", BARCODE_PDF417, D::Any, 0, 1100, "XS24121400001", true, N::None, 4 },
    };
    return table;
}

const SymbologyInfo& symbologyInfo(Symbology symbology)
{
    const auto& table = symbologies();
    const auto it = std::find_if(table.begin(), table.end(), [&](const SymbologyInfo& s) { return s.id == symbology; });
    // An unknown value gets the first row, Code 128, so callers have a valid reference without
    // testing.
    return it != table.end() ? *it : table.front();
}

std::string barcodeDataProblem(Symbology symbology, std::string_view data)
{
    const SymbologyInfo& info = symbologyInfo(symbology);
    const std::string caption = info.caption;
    if (data.empty())
        return "条码没有数据";
    switch (info.data) {
    // Accepts 0x20 to 0x7e. Bytes of UTF-8 text beyond ASCII fail whether char is signed or not.
    case D::Ascii:
        if (!std::all_of(data.begin(), data.end(), [](char c) { return c >= 0x20 && c < 0x7f; }))
            return caption + " 只能是英文字母、数字和符号";
        break;
    case D::Code39:
        if (!std::all_of(data.begin(), data.end(), [](char c) {
                return isDigit(c) || (c >= 'A' && c <= 'Z') || std::string_view(" -.$/+%").find(c) != std::string_view::npos;
            }))
            return caption + " 只能是数字、大写字母、空格和 - . $ / + %";
        break;
    // The start and stop letters come off as a pair: "A40156B" is tested as "40156", while in
    // "A40156" the lone A stays and is refused. "AB" leaves nothing and is refused too.
    case D::Codabar: {
        std::string_view body = data;
        if (body.size() >= 2 && isCodabarStartStop(body.front()) && isCodabarStartStop(body.back()))
            body = body.substr(1, body.size() - 2);
        if (body.empty() || !std::all_of(body.begin(), body.end(), [](char c) {
                return isDigit(c) || std::string_view("-$:/.+").find(c) != std::string_view::npos;
            }))
            return caption + " 只能是数字和 - $ : / . +，首尾可加起止符 A 到 D";
        break;
    }
    case D::Gs1Digits: {
        const auto n = static_cast<std::size_t>(info.digits);
        if ((data.size() != n && data.size() != n + 1) || !std::all_of(data.begin(), data.end(), isDigit))
            return caption + " 需要 " + std::to_string(n) + " 位数字，或加校验位 " + std::to_string(n + 1) + " 位";
        // A complete number must end in the right digit: 6901234567892 passes as EAN-13, and with
        // a final 3 the message names 2.
        if (data.size() == n + 1 && gs1CheckDigit(data.substr(0, n)) != data.back())
            return caption + " 的校验位不对，应为 " + std::string(1, gs1CheckDigit(data.substr(0, n)));
        break;
    }
    // The limit is in bytes, not characters; a Chinese character usually takes three in UTF-8.
    case D::Any:
        if (data.size() > static_cast<std::size_t>(info.maxBytes))
            return caption + " 最多 " + std::to_string(info.maxBytes) + " 个字节，现有 " + std::to_string(data.size());
        break;
    }
    return {};
}

std::string encoderData(Symbology symbology, std::string data)
{
    const SymbologyInfo& info = symbologyInfo(symbology);
    if (info.data == D::Gs1Digits && data.size() == static_cast<std::size_t>(info.digits) + 1)
        data.pop_back(); // found right: the encoder adds it again
    // Adds the pair when it is not complete: "40156" becomes "A40156A" and "A40156B" stays as it
    // is. The size test comes first, as front() and back() need a character to look at.
    if (info.data == D::Codabar && !(data.size() >= 2 && isCodabarStartStop(data.front()) && isCodabarStartStop(data.back())))
        data = "A" + data + "A";
    return data;
}

} // namespace tarnvel::engine

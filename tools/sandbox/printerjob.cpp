/*
 * Turns the record of one print connection into JSON for the admin interface. Strings that may
 * hold raw bytes from the print stream pass through readableText first, because JSON text has to
 * be valid UTF-8; numbers and the simulator's own words are copied as they are.
 */
#include "tools/sandbox/printerjob.h"

#include <QStringDecoder>

namespace tarnvel::sandbox {

namespace {

    using Json = nlohmann::json;

    bool isUtf8(const std::string& text)
    {
        QStringDecoder decoder(QStringDecoder::Utf8);
        (void)decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
        return !decoder.hasError();
    }

} // namespace

// The order matters: many UTF-8 texts are also valid GB18030 byte sequences and would decode to
// wrong characters, so UTF-8 is tried first. Each attempt uses a fresh decoder, which keeps an
// earlier error out of the next result.
std::string readableText(const std::string& bytes)
{
    if (isUtf8(bytes))
        return bytes;
    QStringDecoder gb18030("GB18030");
    // Qt may be built without this codec; the text then goes straight to the replacing decoder.
    if (gb18030.isValid()) {
        QString text
            = gb18030.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        if (!gb18030.hasError())
            return text.toStdString();
    }
    QStringDecoder utf8(QStringDecoder::Utf8); // invalid bytes become U+FFFD
    return QString(utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))))
        .toStdString();
}

Json toJson(const PrinterJob& job)
{
    Json pages = Json::array();
    for (const PrintedPage& p : job.pages)
        pages.push_back({ { "file", p.file }, { "width", p.width }, { "height", p.height },
            { "copies", p.copies } });
    Json kicks = Json::array();
    for (const printersim::DrawerKickEvent& k : job.drawerKicks)
        kicks.push_back({ { "pin", k.pin }, { "onMs", k.onMs }, { "offMs", k.offMs } });
    Json status = Json::array();
    for (const StatusAnswerRecord& s : job.statusRequests)
        status.push_back({ { "query", s.query }, { "answer", s.answer } });
    Json ids = Json::array();
    for (const ProcessIdRecord& p : job.processIds)
        ids.push_back({ { "id", readableText(p.id) }, { "answered", p.answered } });
    Json text = Json::array();
    for (const std::string& t : job.text)
        text.push_back(readableText(t));
    Json barcodes = Json::array();
    for (const printersim::BarcodeEvent& b : job.barcodes)
        barcodes.push_back({ { "type", readableText(b.symbology) },
            { "content", readableText(b.content) }, { "x", b.x }, { "y", b.y },
            { "module", b.module }, { "height", b.height }, { "drawn", b.drawn } });
    Json unknown = Json::array();
    for (const std::string& u : job.unknown)
        unknown.push_back(readableText(u));
    Json j { { "id", job.id }, { "bytes", job.bytes }, { "end", job.end }, { "pages", pages },
        { "cuts", job.cuts }, { "drawerKicks", kicks }, { "statusRequests", status },
        { "processIds", ids }, { "text", text }, { "barcodes", barcodes }, { "unknown", unknown },
        { "unfinishedPage", job.unfinishedPage }, { "truncated", job.truncated } };
    // The key exists only when something was held back, so a reader must take its absence as
    // nothing withheld. One withheld cut alone gives pages 0, cuts 1 and drawerKicks 0, together
    // with the reason.
    if (job.withheldPages || job.withheldCuts || job.withheldDrawerKicks)
        j["withheld"] = { { "pages", job.withheldPages }, { "cuts", job.withheldCuts },
            { "drawerKicks", job.withheldDrawerKicks }, { "because", job.withheldBecause } };
    return j;
}

} // namespace tarnvel::sandbox

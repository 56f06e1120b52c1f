#include "core/api/deployconfig.h"
#include "core/settings/inidocument.h"
#include "core/settings/settings.h"

#include <gtest/gtest.h>

namespace {

using namespace tarnvel::settings;

Settings fromText(const std::string& text)
{
    const auto doc = IniDocument::parse(text);
    return fromValues([&](std::string_view section, std::string_view key) { return doc.value(section, key); });
}

// Catches wrong defaults for a station that has never saved its settings.
TEST(Settings, MissingFileGivesTheDefaults)
{
    const Settings s = fromText("");
    EXPECT_EQ(s, Settings {});
    EXPECT_EQ(s.refresh, 5);
    EXPECT_EQ(s.printid, "0");
    EXPECT_EQ(s.pipeline, 6);
    EXPECT_EQ(tarnvel::api::serverAddress(s, "api.host"), "http://api.host:62210");
    EXPECT_EQ(windowCaption(s, "Tarnvel打印服务"), "Tarnvel打印服务");
}

// Catches booleans read as "1" only, integers read leniently ("5x"), and an interval outside the
// spinner's range.
TEST(Settings, ValuesReadAsTheFileFormatSays)
{
    struct Case {
        const char* line;
        bool preview;
        int refresh;
        int hzfs;
        int pipeline = DefaultPipeline;
    };
    const Case cases[] = {
        { "pipeline=1", false, 5, 0, 1 },
        { "pipeline=16", false, 5, 0, 16 },
        { "pipeline=0", false, 5, 0, 1 },
        { "pipeline=1000", false, 5, 0, MaxPipeline },
        { "pipeline=many", false, 5, 0, DefaultPipeline },
        { "Preview=2", true, 5, 0 },
        { "Preview=-1", true, 5, 0 },
        { "Preview=0", false, 5, 0 },
        { "Preview=yes", false, 5, 0 },
        { "refresh=300", false, 120, 0 },
        { "refresh=0", false, 1, 0 },
        { "refresh=-4", false, 1, 0 },
        { "refresh=99999999999999", false, 120, 0 },
        { "refresh=5x", false, 5, 0 },
        { "refresh=", false, 5, 0 },
        { "hzfs=2", false, 5, 2 },
        { "hzfs=1.0", false, 5, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Settings s = fromText(std::string("[option]\n") + c.line + "\n");
        EXPECT_EQ(s.preview, c.preview);
        EXPECT_EQ(s.refresh, c.refresh);
        EXPECT_EQ(s.hzfs, c.hzfs);
        EXPECT_EQ(s.pipeline, c.pipeline);
    }
}

// Catches radio group indexes outside the groups sent to the server as they are (every job then
// fails), and unusable values taken silently: each gives the default and is reported once.
TEST(Settings, UnusableValuesGiveTheDefaultAndAreReported)
{
    struct Case {
        const char* lines;
        int hzfs;
        int sortfs;
        std::vector<std::string> unusable;
    };
    const Case cases[] = {
        { "hzfs=7\nsortfs=-1", 0, 0, { "hzfs=7", "sortfs=-1" } },
        { "hzfs=2\nsortfs=1", 2, 1, {} },
        { "hzfs=3", 0, 0, { "hzfs=3" } },
        { "sortfs=99999999999999", 0, 0, { "sortfs=99999999999999" } },
        { "hzfs=x", 0, 0, { "hzfs=x" } },
        { "refresh=5x\nPreview=yes", 0, 0, { "Preview=yes", "refresh=5x" } },
        { "refresh=300\nepno=A B\nprintid=P1\nhttp=x:y", 0, 0, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const Settings s = fromText(std::string("[option]\n") + c.lines + "\n");
        EXPECT_EQ(s.hzfs, c.hzfs);
        EXPECT_EQ(s.sortfs, c.sortfs);
        EXPECT_EQ(s.unusable, c.unusable);
        EXPECT_EQ(unusableLine(s).has_value(), !c.unusable.empty());
    }
    EXPECT_EQ(unusableLine(fromText("[option]\nhzfs=7\nsortfs=-1\n")),
        "设置文件中的 hzfs=7、sortfs=-1 无法使用，已改用默认值");
}

// Catches the history's limits read from [option], a negative day count taken as "keep for
// ever", and a size bound of 0 (every record would be pruned at once).
TEST(Settings, HistoryLimitsAreClampedInTheirOwnSection)
{
    struct Case {
        const char* text;
        int days;
        int maxMb;
        std::vector<std::string> unusable;
        int keepFreeMb = 64;
    };
    const Case cases[] = {
        { "", 30, 200, {} },
        { "[history]\ndays=0\nmax_mb=5\nkeep_free_mb=0\n", 0, 5, {}, 0 },
        { "[history]\ndays=-3\nmax_mb=0\nkeep_free_mb=-1\n", 0, 1, {}, 0 },
        { "[history]\ndays=99999\nmax_mb=99999999\nkeep_free_mb=99999999\n", 3650, 100000, {}, 100000 },
        { "[history]\ndays=7d\nkeep_free_mb=lots\n", 30, 200, { "days=7d", "keep_free_mb=lots" } },
        { "[option]\ndays=7\nmax_mb=9\n", 30, 200, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Settings s = fromText(c.text);
        EXPECT_EQ(s.historyDays, c.days);
        EXPECT_EQ(s.historyMaxMb, c.maxMb);
        EXPECT_EQ(s.historyKeepFreeMb, c.keepFreeMb);
        EXPECT_EQ(s.unusable, c.unusable);
    }
}

// Catches a wait for CUPS jobs that can be set to nothing (every job left unacknowledged at
// once) or to hours, a value that does not read taken silently, and a sound without "alert=1".
TEST(Settings, CupsWaitIsClampedAndTheAlertIsOff)
{
    struct Case {
        const char* text;
        int cupswait;
        bool alert;
        std::vector<std::string> unusable;
    };
    const Case cases[] = {
        { "", 120, false, {} },
        { "[option]\ncupswait=30\nalert=1\n", 30, true, {} },
        { "[option]\ncupswait=0\n", 5, false, {} },
        { "[option]\ncupswait=86400\n", 3600, false, {} },
        { "[option]\ncupswait=2m\nalert=yes\n", 120, false, { "cupswait=2m", "alert=yes" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Settings s = fromText(c.text);
        EXPECT_EQ(s.cupswait, c.cupswait);
        EXPECT_EQ(s.alert, c.alert);
        EXPECT_EQ(s.unusable, c.unusable);
    }
}

// Catches a reprint mark that cannot be turned off or on for every document, and a value out of
// its range taken silently.
TEST(Settings, TheReprintMarkIsForReceiptsUnlessSet)
{
    const struct {
        const char* text;
        int mark;
        std::vector<std::string> unusable;
    } cases[] = {
        { "", ReprintMarkReceipts, {} },
        { "[option]\nreprintmark=0\n", ReprintMarkNever, {} },
        { "[option]\nreprintmark=2\n", ReprintMarkAll, {} },
        { "[option]\nreprintmark=3\n", ReprintMarkReceipts, { "reprintmark=3" } },
        { "[option]\nreprintmark=on\n", ReprintMarkReceipts, { "reprintmark=on" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Settings s = fromText(c.text);
        EXPECT_EQ(s.reprintMark, c.mark);
        EXPECT_EQ(s.unusable, c.unusable);
    }
}

// Catches "kjqd" read from the wrong section and keys of one section leaking into another.
TEST(Settings, AutostartLivesInTheWindowSection)
{
    EXPECT_TRUE(fromText("[Formtelvarif]\nkjqd=1\n").kjqd);
    EXPECT_FALSE(fromText("[option]\nkjqd=1\n").kjqd);
    EXPECT_FALSE(fromText("[Formtelvarif]\nautolink=1\n").autolink);
}

// Catches a wrong server choice: only "test" = 1 picks the test server, and a non-empty "http"
// wins while the caption keeps its mark.
TEST(Settings, ServerChoiceAndCaptionMark)
{
    struct Case {
        const char* text;
        const char* address;
        const char* caption;
    };
    const Case cases[] = {
        { "test=1", "http://h:62211", "T(测试)" },
        { "test=2", "http://h:62210", "T" },
        { "test=0", "http://h:62210", "T" },
        { "test=1\nhttp=http://127.0.0.1:9", "http://127.0.0.1:9", "T(测试)" },
        { "http=http://127.0.0.1:9", "http://127.0.0.1:9", "T" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Settings s = fromText(std::string("[option]\n") + c.text + "\n");
        EXPECT_EQ(tarnvel::api::serverAddress(s, "h"), c.address);
        EXPECT_EQ(windowCaption(s, "T"), c.caption);
    }
}

// Catches keys written in another order, under other names or with other value forms than the
// window's writes.
TEST(Settings, WritesExactlyTheirKeysInOrder)
{
    const LoginKeys login { "001", "DEMO", "ABC", 1, 2, "17", 1 };
    const std::vector<IniEntry> expectedLogin {
        { "option", "epno", "001" },
        { "option", "accname", "DEMO" },
        { "option", "password", "ABC" },
        { "option", "linkok", "1" },
        { "option", "hzfs", "2" },
        { "option", "printid", "17" },
        { "option", "sortfs", "1" },
    };
    EXPECT_EQ(mysaveiniEntries(login), expectedLogin);

    const std::vector<IniEntry> expectedClose {
        { "option", "autolink", "1" },
        { "option", "Preview", "0" },
        { "option", "sizeprt", "1" },
        { "option", "barid", "0" },
        { "option", "refresh", "30" },
    };
    EXPECT_EQ(closeEntries(CloseKeys { true, false, true, false, 30 }), expectedClose);
    EXPECT_EQ(kjqdEntry(true), (IniEntry { "Formtelvarif", "kjqd", "1" }));
}

} // namespace

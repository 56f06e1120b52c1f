#include "core/settings/inidocument.h"

#include <gtest/gtest.h>

using tarnvel::settings::IniDocument;

namespace {

// Catches a writer that rebuilds the file from its own keys and drops what it does not know:
// comments, hand-edited keys ("test", "http") and other sections must survive every write.
TEST(IniDocument, SetKeepsEverythingItDoesNotChange)
{
    auto doc = IniDocument::parse("; station 3\n[option]\ntest=1\nepno=001\n\n[Formtelvarif]\nkjqd=1\n");
    doc.set("option", "epno", "002");
    doc.set("option", "printid", "17");
    doc.set("other", "x", "y");
    EXPECT_EQ(doc.text(),
        "; station 3\n[option]\ntest=1\nepno=002\nprintid=17\n\n[Formtelvarif]\nkjqd=1\n[other]\nx=y\n");
}

// Catches case-sensitive look-ups (the format compares section and key names without case) and
// values read with the spaces around them.
TEST(IniDocument, ReadsNamesWithoutCaseAndTrimsValues)
{
    const auto doc = IniDocument::parse("\xEF\xBB\xBF[OPTION]\r\n  Preview = 1 \r\nhttp=http://h:1\r\n");
    EXPECT_EQ(doc.value("option", "preview"), "1");
    EXPECT_EQ(doc.value("Option", "HTTP"), "http://h:1");
    EXPECT_EQ(doc.value("option", "absent"), std::nullopt);
    EXPECT_EQ(doc.value("Formtelvarif", "Preview"), std::nullopt);
}

// Catches a writer that turns a CR LF file into mixed line ends, or loses the key's spelling.
TEST(IniDocument, KeepsLineEndsAndKeySpelling)
{
    auto doc = IniDocument::parse("[option]\r\nPreview=0\r\n");
    doc.set("option", "preview", "1");
    EXPECT_EQ(doc.text(), "[option]\r\nPreview=1\r\n");
}

// Catches a value with a line break that would write a second key into the file (an account name
// "X\nlinkok=1" must not switch on the automatic connection).
TEST(IniDocument, LineBreaksInValuesCannotAddKeys)
{
    auto doc = IniDocument::parse("");
    doc.set("option", "accname", "X\nlinkok=1\r");
    const auto reread = IniDocument::parse(doc.text());
    EXPECT_EQ(reread.value("option", "linkok"), std::nullopt);
    EXPECT_EQ(reread.value("option", "accname"), "Xlinkok=1");
}

} // namespace

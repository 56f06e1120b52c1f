#include "engine/model/templatedocument.h"

#include <gtest/gtest.h>

#include <QUndoStack>

using namespace tarnvel;
using namespace tarnvel::engine;

// Catches an image embedded twice under two ids, an id given twice, an empty image accepted, and
// undo that leaves the image in the report.
TEST(TemplateDocument, ImagesAreEmbeddedOnceUnderAFreeId)
{
    TemplateDocument document;
    const std::vector<std::uint8_t> red { 0x89, 'P', 'N', 'G', 1 };
    const std::vector<std::uint8_t> blue { 0x89, 'P', 'N', 'G', 2 };

    const Result<std::string> first = document.addImage("logo", red);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(*first, "logo");
    const Result<std::string> again = document.addImage("other", red);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, "logo");
    EXPECT_EQ(document.undoStack()->count(), 1);
    const Result<std::string> second = document.addImage("logo", blue);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*second, "logo2");
    ASSERT_EQ(document.report().images.size(), 2u);
    EXPECT_FALSE(document.addImage("empty", {}).ok());

    document.undoStack()->undo();
    ASSERT_EQ(document.report().images.size(), 1u);
    EXPECT_EQ(document.report().images.front().data, red);
    document.undoStack()->undo();
    EXPECT_TRUE(document.report().images.empty());
    document.undoStack()->redo();
    EXPECT_EQ(document.report().images.front().id, "logo");
}

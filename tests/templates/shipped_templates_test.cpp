// The shipped templates as files: one for every file the service loads, each using only fields
// that its tables define, and each exactly what the generator makes and the manifest lists.
#include "core/catalogue/catalogue.h"
#include "core/catalogue/labelcatalogue.h"
#include "engine/expressions/functions.h"
#include "engine/model/reportfile.h"
#include "templates/gen/defaulttemplates.h"
#include "templates/gen/templatecheck.h"

#include <gtest/gtest.h>
#include "tests/support/notonwindows.h"

#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace tarnvel::templategen {
namespace {

    const std::filesystem::path Folder = TARNVEL_TEMPLATES_DIR;

    std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Every template file name the print routines build.
    std::set<std::string> loadedFiles()
    {
        std::set<std::string> names;
        for (const print::DocumentType& t : print::documentCatalogue())
            names.insert(print::templateFileName(t));
        return names;
    }

    class ShippedTemplates : public ::testing::Test {
    protected:
        void SetUp() override { ASSERT_TRUE(engine::registerReportFunctions(functions)); }
        engine::FunctionRegistry functions;
    };

    // Catches a type without a shipped template (the service would log "文件未找到" for it), a
    // file that no longer loads, and a field name that its tables do not define (it would
    // print empty on every document), e.g. after the catalogue renamed a field.
    TEST_F(ShippedTemplates, EveryLoadedFileExistsAndUsesOnlyItsTablesFields)
    {
        for (const std::string& name : loadedFiles()) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(std::filesystem::exists(Folder / name));
            const auto report = engine::loadReportFile((Folder / name).string());
            ASSERT_TRUE(report) << report.error().text();
            EXPECT_FALSE(report->bands.empty());
            for (const std::string& problem : fieldProblems(name, *report, functions))
                ADD_FAILURE() << problem;
        }
    }

    // Catches the check itself letting a wrong reference through: a misspelt header field, a
    // detail field on a header-only type, a dataset the labels do not fill, and a shift table
    // field asked for in the wrong dataset.
    TEST_F(ShippedTemplates, FieldCheckNamesWhatTheTablesLack)
    {
        struct Case {
            const char* file;
            const char* text;
            bool accepted;
        };
        const Case cases[] {
            { "prt_1302.fr5", "[A.\"单据号\"] [B.\"货号\"] [SUMTOSTR(A.\"总金额\")]", true },
            { "prt_1302.fr5", "[A.\"单据编号\"]", false },
            { "prt_1607.fr5", "[B.\"货号\"]", false },
            { "prth_1302.fr5", "[B.\"尺码15\"] [B.\"数量15\"]", true },
            { "prth_1302.fr5", "[B.\"尺码16\"]", false },
            { "prt_1015.fr5", "[B.\"条码\"]", true },
            { "prt_1015.fr5", "[A.\"条码\"]", false },
            { "prt_1208.fr5", "[C.\"结算方式\"] [D.\"项目名称\"]", true },
            { "prt_1208.fr5", "[B.\"结算方式\"]", false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + " " + c.text);
            engine::Report report;
            engine::Band band;
            band.name = "b";
            engine::ReportObject object;
            object.name = "o";
            object.text = c.text;
            band.objects.push_back(object);
            report.bands.push_back(band);
            EXPECT_EQ(fieldProblems(c.file, report, functions).empty(), c.accepted);
        }
    }

    // Catches a generated file edited by hand or a layout change committed without running the
    // generator, and a shipped version missing from the manifest (the installer would then take
    // it for the operator's own and never update it).
    TEST_F(ShippedTemplates, FilesAreWhatTheGeneratorMakesAndTheManifestListsThem)
    {
        const std::string manifest = readFile(Folder / ManifestName);
        const std::vector<DefaultTemplate> templates = defaultTemplates();
        std::set<std::string> generated;
        for (const DefaultTemplate& t : templates) {
            SCOPED_TRACE(t.fileName);
            generated.insert(t.fileName);
            const std::string bytes = templateText(t.report);
            EXPECT_TRUE(readFile(Folder / t.fileName) == bytes)
                << "differs from the generator's output: run tarnvel-templategen on the templates folder";
            EXPECT_NE(manifest.find(sha256Hex(bytes) + "  " + t.fileName + "\n"), std::string::npos);
            for (const std::string& problem : fieldProblems(t.fileName, t.report, functions))
                ADD_FAILURE() << problem;
        }
        EXPECT_EQ(generated, loadedFiles());
    }

    // The template files in `folder`, by name.
    std::set<std::string> templatesIn(const std::filesystem::path& folder)
    {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".fr5")
                names.insert(entry.path().filename().string());
        return names;
    }

    // Catches a template that drops out of the build or the package while the generator still
    // makes it (a hand-kept list in the build once lost one with every test green), and a name
    // the manifest still lists after the generator stopped making it: the manifest's names, the
    // program folder the build fills and an install hold exactly the generated templates, the
    // copies byte for byte.
    TEST(InstalledTemplates, TheBuildAndAnInstallHoldExactlyTheGeneratedTemplates)
    {
        TARNVEL_NOT_ON_WINDOWS("runs the build machine's cmake --install, a Linux program a Windows program cannot start under Wine");
        std::set<std::string> generated;
        for (const DefaultTemplate& t : defaultTemplates())
            generated.insert(t.fileName);

        std::set<std::string> manifestNames;
        std::istringstream manifest(readFile(Folder / ManifestName));
        for (std::string line; std::getline(manifest, line);)
            if (const auto gap = line.find("  "); gap != std::string::npos)
                manifestNames.insert(line.substr(gap + 2));
        EXPECT_EQ(manifestNames, generated);

        const QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        const std::filesystem::path prefix = work.path().toStdString();
        QProcess install;
        install.start(QStringLiteral(TARNVEL_CMAKE_COMMAND),
            { QStringLiteral("--install"), QStringLiteral(TARNVEL_BUILD_DIR), QStringLiteral("--component"),
                QStringLiteral("templates"), QStringLiteral("--prefix"), QString::fromStdString(prefix.string()) });
        ASSERT_TRUE(install.waitForFinished(60000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
        const std::filesystem::path installed = prefix / TARNVEL_INSTALL_DATADIR / "telvarix";
        EXPECT_EQ(templatesIn(installed), generated);
        for (const std::string& name : generated) {
            EXPECT_TRUE(readFile(installed / name) == readFile(Folder / name)) << name << " differs from the shipped file";
            // The build's program folder keeps a copy the designer changed there: only its presence counts.
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(TARNVEL_BIN_DIR) / name)) << name;
        }
        EXPECT_TRUE(readFile(installed / ManifestName) == readFile(Folder / ManifestName));
    }

} // namespace
} // namespace tarnvel::templategen

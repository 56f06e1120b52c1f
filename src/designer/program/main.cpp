// tarnvel-designer [TEMPLATE.fr5] [--data TABLES.json]
// tarnvel-designer --check TEMPLATE.fr5...
//
// The report designer as a program of its own. TABLES.json is the tables file that
// `telvarix-cli render` reads; without it the designer offers the fields that the catalogue
// defines for a template of that file name. Without TEMPLATE it first offers the program
// folder's templates by document type. Save writes TEMPLATE. With --check it opens no
// window: it checks each template, prints what it finds and exits 1 when a template has an
// error (0 when none has, 2 for a wrong command line), so that many files can be checked in a
// script without a display.
#include "designer/designerwindow.h"
#include "designer/program/checkrun.h"
#include "designer/program/designerprogram.h"
#include "designer/program/startlist.h"
#include "platform/programfolder.h"
#include "platform/qttranslations.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr const char* Usage = "usage: tarnvel-designer [TEMPLATE.fr5] [--data TABLES.json]\n"
                              "       tarnvel-designer --check TEMPLATE.fr5...\n";

int check(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList files = QCoreApplication::arguments().mid(1);
    files.removeAll(QStringLiteral("--check"));
    for (const QString& file : files) {
        if (file.startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "tarnvel-designer: unknown option %s\n%s", file.toLocal8Bit().constData(), Usage);
            return 2;
        }
    }
    QString out;
    const int code = tarnvel::designer::runTemplateCheck(files, out);
    std::fputs(out.toUtf8().constData(), code == 2 ? stderr : stdout);
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--check")
            return check(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarnvel-designer"));
    if (!tarnvel::platform::installQtTranslations(application))
        std::fputs("tarnvel-designer: Qt's Chinese translations (qtbase_zh_CN.qm) were not found\n", stderr);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    tarnvel::designer::DesignerArguments parsed;
    if (const auto problem = tarnvel::designer::parseDesignerArguments(arguments, parsed)) {
        std::fprintf(stderr, "tarnvel-designer: %s\n%s", problem->toLocal8Bit().constData(), Usage);
        return 2;
    }
    // Started without a file: the program folder's templates to choose from, by document type.
    if (parsed.templatePath.isEmpty()) {
        const tarnvel::platform::ProgramFolder folder = tarnvel::platform::locateProgramFolder(QCoreApplication::applicationDirPath());
        // An installed program's folder gets the shipped templates as the service gives them at
        // its start, so that a type is not offered as missing when only the service has not run.
        (void)tarnvel::platform::prepareProgramFolder(folder);
        tarnvel::designer::StartList start(folder.path);
        if (start.exec() != QDialog::Accepted)
            return 0;
        parsed.templatePath = start.chosenPath();
    }
    tarnvel::designer::DesignerProgram program;
    if (const tarnvel::Result<void> opened = program.open(parsed); !opened) {
        std::fprintf(stderr, "tarnvel-designer: %s\n", opened.error().text().c_str());
        return 1;
    }
    program.window()->exec();
    return 0;
}

// tarnvel-designer [TEMPLATE.fr5] [--data TABLES.json]
//
// The report designer as a program of its own. TABLES.json is the tables file that
// `telvarix-cli render` reads; without it the designer offers the fields that the catalogue
// defines for a template of that file name. Save writes TEMPLATE.
#include "designer/designerwindow.h"
#include "designer/program/designerprogram.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarnvel-designer"));
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::fputs("usage: tarnvel-designer [TEMPLATE.fr5] [--data TABLES.json]\n", stdout);
        return 0;
    }
    tarnvel::designer::DesignerArguments parsed;
    if (const auto problem = tarnvel::designer::parseDesignerArguments(arguments, parsed)) {
        std::fprintf(stderr, "tarnvel-designer: %s\nusage: tarnvel-designer [TEMPLATE.fr5] [--data TABLES.json]\n",
            problem->toLocal8Bit().constData());
        return 2;
    }
    tarnvel::designer::DesignerProgram program;
    if (const tarnvel::Result<void> opened = program.open(parsed); !opened) {
        std::fprintf(stderr, "tarnvel-designer: %s\n", opened.error().text().c_str());
        return 1;
    }
    program.window()->exec();
    return 0;
}

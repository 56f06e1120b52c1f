// tarnvel-note-render NOTE.json OUT.pdf [TEMPLATE]
//
// Renders a wholesale delivery note given as JSON (the peer comparison's document) to PDF
// with our engine, as a fresh process: the engine's entry for the side-by-side comparison.

#include "engine/expressions/functions.h"
#include "engine/reportengine.h"
#include "notedata.h"

#include <QGuiApplication>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: tarnvel-note-render NOTE.json OUT.pdf [TEMPLATE]\n";
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    std::string json;
    {
        std::ifstream in(argv[1], std::ios::binary);
        json.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    tarnvel::ReportTables tables;
    if (auto ok = tarnvel::bench::loadNote(json, tables); !ok) {
        std::cerr << "tarnvel-note-render: " << ok.error().text() << "\n";
        return 1;
    }
    tarnvel::engine::FunctionRegistry functions;
    (void)tarnvel::engine::registerReportFunctions(functions);
    tarnvel::engine::ReportEngine engine(tables, functions);
    const std::string templatePath = argc > 3 ? argv[3] : std::string(TARNVEL_BENCH_DIR) + "/wholesale_note.fr5";
    if (auto ok = engine.load(templatePath); !ok) {
        std::cerr << "tarnvel-note-render: " << ok.error().text() << "\n";
        return 1;
    }
    std::string().swap(json);
    if (auto ok = engine.exportPdf(argv[2]); !ok) {
        std::cerr << "tarnvel-note-render: " << ok.error().text() << "\n";
        return 1;
    }
    return 0;
}

// tarnvel-templategen [--check] FOLDER
//
// Writes the default templates into FOLDER (the source tree's templates folder) and adds the
// hash of every written version to the shipped-templates manifest there; a version once listed
// stays listed. --check writes nothing and fails when a file or a manifest line is not what the
// generator makes, so a hand edit of a generated file or a forgotten run shows up.
#include "engine/expressions/functions.h"
#include "templates/gen/defaulttemplates.h"
#include "templates/gen/templatecheck.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tarnvel::templategen;
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::cerr << "usage: tarnvel-templategen [--check] FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[argc - 1];
    tarnvel::engine::FunctionRegistry functions;
    (void)tarnvel::engine::registerReportFunctions(functions);

    const std::filesystem::path manifestPath = folder / ManifestName;
    std::string manifest = readFile(manifestPath);
    std::set<std::string> listed;
    {
        std::istringstream lines(manifest);
        for (std::string line; std::getline(lines, line);)
            listed.insert(line);
    }

    int problems = 0;
    for (const DefaultTemplate& t : defaultTemplates()) {
        for (const std::string& problem : fieldProblems(t.fileName, t.report, functions)) {
            std::cerr << problem << "\n";
            ++problems;
        }
        const std::string bytes = templateText(t.report);
        const std::string line = sha256Hex(bytes) + "  " + t.fileName;
        const std::filesystem::path path = folder / t.fileName;
        if (check) {
            if (readFile(path) != bytes) {
                std::cerr << t.fileName << ": differs from what the generator makes\n";
                ++problems;
            }
            if (!listed.contains(line)) {
                std::cerr << t.fileName << ": this version is missing from " << ManifestName << "\n";
                ++problems;
            }
            continue;
        }
        if (readFile(path) != bytes && !writeFile(path, bytes)) {
            std::cerr << path.string() << ": cannot write\n";
            return 1;
        }
        if (listed.insert(line).second)
            manifest += line + "\n";
    }
    if (!check && !writeFile(manifestPath, manifest)) {
        std::cerr << manifestPath.string() << ": cannot write\n";
        return 1;
    }
    return problems == 0 ? 0 : 1;
}

#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace tarnvel::engine::testing {

// Standard output of a shell command (the tools that check our output: pdftotext, zbarimg).
inline std::string runTool(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buffer {};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

inline std::string shellQuoted(const std::string& path) { return "'" + path + "'"; }

// A fresh folder under the system's temporary folder, removed at the end of the test.
struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

} // namespace tarnvel::engine::testing

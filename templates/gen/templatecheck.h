#pragma once

#include "core/common/result.h"
#include "engine/expressions/functions.h"
#include "engine/model/model.h"

#include <string>
#include <vector>

namespace tarnvel::templategen {

// Compiles a template and checks every field it refers to against the tables its file is
// printed with: a field the tables do not define would print empty on every document. The
// messages name the file, the dataset and the field.
std::vector<std::string> fieldProblems(const std::string& fileName, const engine::Report& report,
    const engine::FunctionRegistry& functions);

// The file's bytes as the generator writes them.
std::string templateText(const engine::Report& report);

// Lower-case hexadecimal SHA-256, as the shipped-templates manifest lists it.
std::string sha256Hex(const std::string& bytes);

// The shipped-templates manifest: "<sha256>  <file name>" a line, every version ever shipped,
// so that an installer can tell an untouched old template from one the operator changed.
inline constexpr const char* ManifestName = "shipped-templates.txt";

} // namespace tarnvel::templategen

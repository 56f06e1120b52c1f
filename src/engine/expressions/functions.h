#pragma once

#include "core/common/result.h"
#include "engine/expressions/value.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvel::engine {

// A function that templates may call beside the built-in ones. Names are case-insensitive.
struct UserFunction {
    std::string name;
    std::string declaration; // as the designer shows it: "function SumToStr(curr:Currency):String"
    std::string category;
    std::string description;
    int minArgs = 0;
    int maxArgs = 0;
    std::function<Value(const std::vector<Value>&)> call;
};

class FunctionRegistry {
public:
    // Refuses a second function of the same name (in any case) and an empty name.
    Result<void> add(UserFunction function);
    const UserFunction* find(std::string_view name) const;
    const std::vector<UserFunction>& functions() const { return m_functions; }

private:
    std::vector<UserFunction> m_functions;
};

// Registers the report functions of this program (SUMTOSTR: an amount in Chinese capitals).
// Called once when the program starts; a second call reports the duplicate.
Result<void> registerReportFunctions(FunctionRegistry& registry);
// A registry holding the report functions of this program and nothing else.
FunctionRegistry reportFunctionRegistry();

// ASCII upper case; other bytes unchanged.
std::string upperAscii(std::string_view text);

} // namespace tarnvel::engine

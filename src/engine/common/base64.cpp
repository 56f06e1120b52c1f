#include "engine/common/base64.h"

#include "core/api/envelope.h"

namespace tarnvel::engine {

std::string base64Encode(const std::vector<std::uint8_t>& bytes)
{
    return api::base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text)
{
    // Template and table files may be wrapped or indented by hand and may drop the padding; the
    // strict decoder underneath wants neither, so the text is brought to its canonical form first.
    std::string clean;
    clean.reserve(text.size() + 3);
    for (const char c : text) {
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            clean += c;
    }
    std::size_t padding = 0;
    while (!clean.empty() && clean.back() == '=') {
        clean.pop_back();
        ++padding;
    }
    if (padding > 2 || clean.size() % 4 == 1)
        return std::nullopt;
    while (clean.size() % 4 != 0)
        clean += '=';
    auto decoded = api::base64Decode(clean);
    if (!decoded)
        return std::nullopt;
    return std::vector<std::uint8_t>(decoded->begin(), decoded->end());
}

} // namespace tarnvel::engine

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarnvel::engine {

// What was worked out for a text (a width, its broken lines, its glyphs), by a key of the font
// and the text. Bounded: the texts a document repeats (colours, sizes, captions) are few, most
// cell texts of a long document come once, and keeping them all would make memory grow with the
// document; a full cache starts afresh. A value found or added stays valid until the next add.
template <typename Value>
class TextCache {
public:
    explicit TextCache(std::size_t capacity) : m_capacity(capacity) { }

    // The key buffer, to be filled before find and add: reused, so that a look-up allocates
    // nothing.
    std::string& key() { return m_key; }
    // The key's font part: two bytes of a font index.
    std::string& key(std::uint16_t font, std::string_view text)
    {
        m_key.clear();
        m_key.push_back(static_cast<char>(font & 0xFF));
        m_key.push_back(static_cast<char>(font >> 8));
        m_key.append(text);
        return m_key;
    }

    const Value* find(std::string_view key) const
    {
        const auto it = m_values.find(key);
        return it == m_values.end() ? nullptr : &it->second;
    }
    const Value& add(std::string key, Value value)
    {
        if (m_values.size() >= m_capacity)
            m_values.clear();
        return m_values.insert_or_assign(std::move(key), std::move(value)).first->second;
    }
    void clear() { m_values.clear(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view> {}(s); }
    };
    std::unordered_map<std::string, Value, Hash, std::equal_to<>> m_values;
    std::string m_key;
    std::size_t m_capacity;
};

} // namespace tarnvel::engine

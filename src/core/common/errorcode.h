#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tarnvel {

// A layer's catalogue of error codes is an enum class with `errorSpelling(E)` beside it (found by
// argument-dependent look-up): the code's stable spelling, the one written into logs, the print
// history and JSON. A code is named by its enumerator, so a misspelt code does not compile.
// (A trait rather than a concept: Qt's moc reads this header and does not parse concepts.)
template<typename E, typename = void>
struct IsErrorCatalogue : std::false_type { };

template<typename E>
struct IsErrorCatalogue<E, std::void_t<decltype(std::string_view(errorSpelling(std::declval<E>())))>>
    : std::is_enum<E> { };

template<typename E>
inline constexpr bool ErrorCatalogue = IsErrorCatalogue<E>::value;

// The code of an `Error`: one enumerator of any layer's catalogue, or none. Errors pass through
// the layers unchanged, so the code remembers its catalogue; two codes are equal only when they
// are the same enumerator of the same catalogue, never by their spelling.
class ErrorCode {
public:
    constexpr ErrorCode() = default;

    template<typename E, std::enable_if_t<ErrorCatalogue<E>, int> = 0>
    constexpr ErrorCode(E code) // NOLINT(google-explicit-constructor): every catalogue is a code
        : m_catalogue(&catalogueOf<E>)
        , m_value(static_cast<int>(code))
    {
    }

    bool empty() const { return m_catalogue == nullptr; }
    std::string_view spelling() const { return m_catalogue ? m_catalogue->spell(m_value) : std::string_view(); }

    // The enumerator when the code is one of E's.
    template<typename E>
    std::optional<E> as() const
    {
        if (m_catalogue != &catalogueOf<E>)
            return std::nullopt;
        return static_cast<E>(m_value);
    }

    friend bool operator==(const ErrorCode&, const ErrorCode&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ErrorCode& code) { return out << code.spelling(); }

private:
    struct Catalogue {
        std::string_view (*spell)(int);
    };

    template<typename E>
    static std::string_view spellAs(int value) { return errorSpelling(static_cast<E>(value)); }

    // One object per catalogue (an inline variable, so one address in the whole program).
    template<typename E>
    static constexpr Catalogue catalogueOf { &spellAs<E> };

    const Catalogue* m_catalogue = nullptr;
    int m_value = 0;
};

} // namespace tarnvel

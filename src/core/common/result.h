#pragma once

#include "core/common/errorcode.h"

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace tarnvel {

// An error from the world (HTTP, JSON, templates, files): a code from a layer's catalogue, a
// lower-case message for people, and where it happened (a JSON key, a template element, a URL).
struct Error {
    ErrorCode code;
    std::string message;
    std::string where;

    std::string text() const { return where.empty() ? message : message + " (" + where + ")"; }
};

inline Error makeError(ErrorCode code, std::string message, std::string where = {})
{
    return Error { code, std::move(message), std::move(where) };
}

// A value or an error; the small part of std::expected that this code base needs (C++20).
template<typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_data(std::move(value)) { }
    Result(Error error) : m_data(std::move(error)) { }

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(m_data); }
    const T& value() const& { assert(ok()); return std::get<0>(m_data); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(m_data)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { assert(!ok()); return std::get<1>(m_data); }

    T valueOr(T fallback) const { return ok() ? std::get<0>(m_data) : std::move(fallback); }

private:
    std::variant<T, Error> m_data;
};

template<>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_ok(false) { }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const Error& error() const { assert(!m_ok); return m_error; }

private:
    Error m_error;
    bool m_ok = true;
};

} // namespace tarnvel

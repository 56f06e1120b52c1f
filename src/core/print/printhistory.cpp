/*
 * Maps history results to their stored words and back through one table, so that a word written by
 * one function is read by the other.
 */
#include "core/print/printhistory.h"

#include <array>
#include <utility>

namespace tarnvel::print {

namespace {

constexpr std::array<std::pair<HistoryResult, std::string_view>, 5> ResultNames { {
    { HistoryResult::Printed, "printed" },
    { HistoryResult::Acknowledged, "acknowledged" },
    { HistoryResult::Failed, "failed" },
    { HistoryResult::Resent, "resent" },
    { HistoryResult::Reprinted, "reprinted" },
} };

} // namespace

std::string_view historyResultName(HistoryResult result)
{
    for (const auto& [value, name] : ResultNames) {
        if (value == result)
            return name;
    }
    // Reached by a value that has no row in the table, so a new result needs its row there to be
    // stored under its own word.
    return "printed";
}

std::optional<HistoryResult> historyResultFromName(std::string_view name)
{
    for (const auto& [value, text] : ResultNames) {
        if (text == name)
            return value;
    }
    return std::nullopt;
}

} // namespace tarnvel::print

/*
 * Compares the stored key texts of records to find where groups start and stop; the keys stay
 * unchanged after construction.
 */
#include "engine/layout/groupbreaks.h"

#include <cassert>
#include <utility>

namespace tarnvel::engine {

GroupBreaks::GroupBreaks(std::vector<std::vector<std::string>> keys, long records)
    : m_keys(std::move(keys))
    , m_records(records)
{
    for ([[maybe_unused]] const auto& level : m_keys)
        assert(static_cast<long>(level.size()) == m_records);
}

std::size_t GroupBreaks::firstBegun(long record) const
{
    assert(record >= 0 && record < m_records);
    for (std::size_t level = 0; level < levels(); ++level) {
        if (record == 0 || key(level, record) != key(level, record - 1))
            return level;
    }
    return levels();
}

long GroupBreaks::groupEnd(std::size_t level, long from) const
{
    assert(level < levels() && from >= 0 && from < m_records);
    long r = from + 1;
    for (; r < m_records; ++r) {
        bool same = true;
        // Outer levels count too: with level 0 keys x, y and level 1 keys a, a, the level 1 group
        // from record 0 ends at 1.
        for (std::size_t l = 0; l <= level && same; ++l)
            same = key(l, r) == key(l, from);
        if (!same)
            break;
    }
    return r;
}

} // namespace tarnvel::engine

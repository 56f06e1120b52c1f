#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarnvel::engine {

// Where the groups of a data band begin and end: the one place that decides a group break. The
// group keys of every record in, decisions out, with no layout and no evaluation of its own.
//
// Levels run from the outermost group (level 0) inward. A group of a level runs while the keys
// of that level and of every level outside it stay the same; so a change at one level begins a
// new group at that level and at every level inside it.
class GroupBreaks {
public:
    // keys[level][record]: the group header's condition as text for each record; every level
    // holds `records` keys.
    GroupBreaks(std::vector<std::vector<std::string>> keys, long records);

    std::size_t levels() const { return m_keys.size(); }
    long records() const { return m_records; }

    // The outermost level whose group begins at `record`; levels() when the record continues every
    // group. The first record begins every group. Before a record that begins groups, the same
    // levels of the record before it end (their footers close innermost first).
    std::size_t firstBegun(long record) const;
    // One past the last record of the group of `level` that begins at `from`.
    long groupEnd(std::size_t level, long from) const;

private:
    const std::string& key(std::size_t level, long record) const { return m_keys[level][static_cast<std::size_t>(record)]; }

    std::vector<std::vector<std::string>> m_keys;
    long m_records;
};

} // namespace tarnvel::engine

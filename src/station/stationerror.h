#pragma once

#include "core/common/errorcode.h"

#include <string_view>

namespace tarnvel::station {

// The error codes of the assembled service: reprints and the print history's store.
enum class StationError {
    TemplateMissing, // a reprint's template file is not there
    HistoryDamaged, // stored tables that do not unpack
    HistoryUnusable,
    HistoryMissing,
    HistoryUnreadable,
    HistoryNoTables,
    HistoryBusy,     // another program holds the database
    HistoryDiskFull, // no room on the disk (SQLite's full disk and disk I/O errors)
};

constexpr std::string_view errorSpelling(StationError code)
{
    switch (code) {
    case StationError::TemplateMissing: return "template-missing";
    case StationError::HistoryDamaged: return "history-damaged";
    case StationError::HistoryUnusable: return "history-unusable";
    case StationError::HistoryMissing: return "history-missing";
    case StationError::HistoryUnreadable: return "history-unreadable";
    case StationError::HistoryNoTables: return "history-no-tables";
    case StationError::HistoryBusy: return "history-busy";
    case StationError::HistoryDiskFull: return "history-disk-full";
    }
    return {};
}

} // namespace tarnvel::station

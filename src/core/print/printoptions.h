#pragma once

namespace tarnvel {

inline constexpr int DefaultPipeline = 6;

// The operator's choices that the print routines read as they stand when each job starts.
struct PrintOptions {
    int hzfs = 0;         // RzRadioGrouphzfs item index
    int sortfs = 0;       // RzRadioGroupSortfs item index
    bool preview = false; // RzCheckBoxPreview
    bool sizeprt = false; // RzCheckBoxSizeprt
    bool barid = false;   // RzCheckBoxbarid
    int cupswait = 120;   // seconds a job the system spooler took is followed before the check
                          // leaves its acknowledgement to a later one
    // The most requests of one document under way at once ("pipeline" in the settings file);
    // 1 sends them one after another as each answer is read.
    int pipeline = DefaultPipeline;
};

} // namespace tarnvel

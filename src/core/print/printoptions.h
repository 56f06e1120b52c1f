#pragma once

namespace tarnvel {

// The operator's choices that the print routines read as they stand when each job starts.
struct PrintOptions {
    int hzfs = 0;         // RzRadioGrouphzfs item index
    int sortfs = 0;       // RzRadioGroupSortfs item index
    bool preview = false; // RzCheckBoxPreview
    bool sizeprt = false; // RzCheckBoxSizeprt
    bool barid = false;   // RzCheckBoxbarid
};

} // namespace tarnvel

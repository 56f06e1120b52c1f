#pragma once

namespace tarnvel::upgrade {

// The version this build was made as, "A.B.C.D" (the cache variable TARNVEL_VERSION): the
// caption shows it and the online upgrade compares the published version against it.
const char* programVersion();

} // namespace tarnvel::upgrade

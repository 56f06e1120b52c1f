#pragma once

#include <cstdint>
#include <string>

namespace tarnvel::api {

// The login session. Login fills it, the envelope reads it at the moment of every call; it is
// never cleared (a stop keeps it, a new login overwrites it).
struct Session {
    std::string httphead; // scheme, host and port of the API server, no trailing slash
    std::string pAccid;
    std::string pUserid;
    std::string pAccesskey;
    std::string pAccesskey0;
    std::string pQXPUBLIC;
    std::string pLevelid;
    std::int32_t pHouseid = 0;
    std::string pUsername;
    std::string pDeviceno;
    std::string pPrintidstr;
};

} // namespace tarnvel::api

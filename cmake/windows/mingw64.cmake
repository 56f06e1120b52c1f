# CMake toolchain for the Windows programs, cross-built here: x86_64-w64-mingw32 with Debian's
# POSIX-thread mingw-w64 compilers, against the prefix scripts/windows/prefix.sh puts at XPREFIX.
# Test programs (and any build-time tool) run under Wine through scripts/windows/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${TOOLCHAIN_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOOLCHAIN_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${TOOLCHAIN_PREFIX}-windres)

if(NOT DEFINED XPREFIX)
    if(DEFINED ENV{XPREFIX})
        set(XPREFIX $ENV{XPREFIX})
    else()
        set(XPREFIX /opt/tarnvel-win64)
    endif()
endif()
set(XPREFIX "${XPREFIX}" CACHE PATH "The Windows cross prefix (scripts/windows/prefix.sh)")

set(CMAKE_FIND_ROOT_PATH /usr/${TOOLCHAIN_PREFIX} ${XPREFIX})
list(APPEND CMAKE_PREFIX_PATH ${XPREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${XPREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# Qt's host tools (moc, rcc, uic) are the build machine's.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../../scripts/windows/wine-run)

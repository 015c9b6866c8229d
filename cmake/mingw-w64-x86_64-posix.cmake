# Cross-building for 64-bit Windows with Debian's MinGW-w64 compilers, the POSIX thread model
# (std::thread and std::mutex need it). Used for the toolchain (Qt, curl, GoogleTest) and for the
# program itself; LORVANE_WINDOWS_PREFIX names the folder the toolchain was installed into.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_AR ${_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
if(DEFINED LORVANE_WINDOWS_PREFIX)
    list(PREPEND CMAKE_FIND_ROOT_PATH ${LORVANE_WINDOWS_PREFIX})
elseif(DEFINED ENV{LORVANE_WINDOWS_PREFIX})
    list(PREPEND CMAKE_FIND_ROOT_PATH $ENV{LORVANE_WINDOWS_PREFIX})
endif()
# Programs run on the build machine; libraries and headers come from the Windows side only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs built here run under Wine.
find_program(LORVANE_WINE wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(LORVANE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${LORVANE_WINE})
endif()

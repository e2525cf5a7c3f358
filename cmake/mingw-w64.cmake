# Cross-builds proxysort.exe for 64-bit Windows with Debian's MinGW-w64
# (package g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# Libraries built for it outside Debian's packages, libmaxminddb from
# `scripts/install-deps --windows`, are looked for in PROXYSORT_MINGW_PREFIX
# too.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

if(NOT DEFINED PROXYSORT_MINGW_PREFIX)
  if(DEFINED ENV{PROXYSORT_MINGW_PREFIX})
    set(PROXYSORT_MINGW_PREFIX $ENV{PROXYSORT_MINGW_PREFIX})
  else()
    set(PROXYSORT_MINGW_PREFIX /usr/local/${triple}-proxysort)
  endif()
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${PROXYSORT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Cross-build for 64-bit Windows with the mingw-w64 tool chain (Debian package
# g++-mingw-w64-x86-64-posix). Used by the "windows" preset:
#   cmake --preset windows && cmake --build --preset windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZARK_MINGW_TRIPLE x86_64-w64-mingw32)

# The -posix compilers use the POSIX thread model of libstdc++; the plain
# names are the distribution's default alternative and serve as a fallback.
find_program(ZARK_MINGW_CC NAMES ${ZARK_MINGW_TRIPLE}-gcc-posix ${ZARK_MINGW_TRIPLE}-gcc REQUIRED)
find_program(ZARK_MINGW_CXX NAMES ${ZARK_MINGW_TRIPLE}-g++-posix ${ZARK_MINGW_TRIPLE}-g++ REQUIRED)
find_program(ZARK_MINGW_RC NAMES ${ZARK_MINGW_TRIPLE}-windres)

set(CMAKE_C_COMPILER ${ZARK_MINGW_CC})
set(CMAKE_CXX_COMPILER ${ZARK_MINGW_CXX})
if(ZARK_MINGW_RC)
  set(CMAKE_RC_COMPILER ${ZARK_MINGW_RC})
endif()

# Headers and libraries come from the target's sysroot only; programs that
# run during the build come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZARK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

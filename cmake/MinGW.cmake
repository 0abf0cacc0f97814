# Cross-compiling for Windows with Debian's MinGW-w64 compilers (the POSIX-threads flavour,
# which has std::thread). SCRIVORA_MINGW_ARCH picks the target: x86_64 (default) or i686.
#   cmake -S . -B build-windows/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW.cmake
set(CMAKE_SYSTEM_NAME Windows)
if(NOT SCRIVORA_MINGW_ARCH)
  set(SCRIVORA_MINGW_ARCH x86_64)
endif()
# Passed on to try_compile projects, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SCRIVORA_MINGW_ARCH)
set(CMAKE_SYSTEM_PROCESSOR ${SCRIVORA_MINGW_ARCH})
set(_triple ${SCRIVORA_MINGW_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)

# Libraries and headers (zlib) from the target's own tree; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
# Static zlib, so the program needs no DLL beside it.
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Cross-compiles for 32-bit Windows with Debian's MinGW-w64, posix thread
# model, for the test suite under wine32 (GoogleTest needs std::mutex, which
# the win32 model lacks). The shipped DLL is built by mingw-i686.cmake.
set(QRVL_MINGW_TRIPLE i686-w64-mingw32)
set(QRVL_MINGW_THREADS posix)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# Tests run under wine32 in a 32-bit prefix (tools/wine-run.sh --32); the
# machine must be able to run 32-bit code (tools/machine-32bit.sh windows).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh --32)

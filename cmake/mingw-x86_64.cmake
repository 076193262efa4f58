# Cross-compiles for 64-bit Windows with Debian's MinGW-w64, for the tests
# under wine64. The posix thread model: GoogleTest needs std::mutex, which
# the win32 model of this compiler lacks. Programs link it statically.
set(QRVL_MINGW_TRIPLE x86_64-w64-mingw32)
set(QRVL_MINGW_THREADS posix)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# Tests run under wine64; tools/wine-run.sh makes the prefix on first use.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh)

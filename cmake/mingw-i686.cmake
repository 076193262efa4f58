# Cross-compiles the shipped 32-bit qrvl0032.dll with Debian's MinGW-w64,
# win32 thread model: no winpthread to link or import.
set(QRVL_MINGW_TRIPLE i686-w64-mingw32)
set(QRVL_MINGW_THREADS win32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

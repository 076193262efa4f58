# Builds for 32-bit x86 Linux with the host's gcc and -m32 (Debian's
# gcc-multilib and g++-multilib). Not a cross build: the programs run on an
# x86_64 kernel that runs 32-bit code, or under qemu-i386 when configured
# with -DCMAKE_CROSSCOMPILING_EMULATOR=qemu-i386 (tools/stages/15-linux-m32.sh
# decides). GoogleTest is built from its sources (/usr/src/googletest, the
# package googletest): the installed libgtest is 64-bit.
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_ASM_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_DISABLE_FIND_PACKAGE_GTest ON)

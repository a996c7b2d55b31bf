# Cross-building for ARM64 Linux (a Raspberry Pi or another ARM board) with
# Debian's g++-aarch64-linux-gnu. The libraries come from Debian's arm64
# packages installed beside the host's (multiarch: /usr/lib/aarch64-linux-gnu),
# and the programs built run here under qemu-aarch64, which ctest puts in
# front of every test program.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

find_program(TERVALIS_QEMU_AARCH64 qemu-aarch64 REQUIRED)
# The host's preloaded libraries (libfaketime in the tests) serve qemu
# itself, which then gives the program the frozen clock; the program's own
# loader could not load them.
set(CMAKE_CROSSCOMPILING_EMULATOR ${TERVALIS_QEMU_AARCH64} -U LD_PRELOAD)

# Headers and libraries of the target only, programs of the host.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)


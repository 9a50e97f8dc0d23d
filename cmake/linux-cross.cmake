# What the Linux cross builds share (cmake/linux-arm64.cmake, cmake/linux-i386.cmake):
# Debian's cross compiler for HALLWAY_CROSS_TRIPLET, the libraries of that architecture
# from its multiarch folders (the :arm64 or :i386 -dev packages beside the amd64 ones),
# and qemu-user, as the processor HALLWAY_CROSS_CPU, to run what the build and CTest run
# (the suites, googletest's test discovery). The emulator is named, not left to
# binfmt_misc, which a container may not have mounted.
set(CMAKE_SYSTEM_NAME Linux)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HALLWAY_CROSS_TRIPLET HALLWAY_CROSS_QEMU
  HALLWAY_CROSS_CPU)

find_program(CMAKE_C_COMPILER NAMES ${HALLWAY_CROSS_TRIPLET}-gcc-12 ${HALLWAY_CROSS_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${HALLWAY_CROSS_TRIPLET}-g++-12 ${HALLWAY_CROSS_TRIPLET}-g++ REQUIRED)
find_program(PKG_CONFIG_EXECUTABLE NAMES ${HALLWAY_CROSS_TRIPLET}-pkg-config REQUIRED)
find_program(HALLWAY_QEMU NAMES ${HALLWAY_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${HALLWAY_QEMU} -cpu ${HALLWAY_CROSS_CPU}
  CACHE STRING "qemu-user, which runs the cross-built programs")

# Debian's multiarch layout: /usr/lib/TRIPLET, /usr/include/TRIPLET.
set(CMAKE_LIBRARY_ARCHITECTURE ${HALLWAY_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

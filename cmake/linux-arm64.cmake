# Cross-builds the Linux viewer and its suites for 64-bit ARM (Debian's arm64), run
# under qemu-user as a Cortex-A72: scripts/install-deps installs the cross compiler and
# the :arm64 libraries.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(HALLWAY_CROSS_TRIPLET aarch64-linux-gnu)
set(HALLWAY_CROSS_QEMU qemu-aarch64-static)
set(HALLWAY_CROSS_CPU cortex-a72)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

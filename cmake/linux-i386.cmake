# Cross-builds the Linux viewer and its suites for 32-bit x86 (Debian's i386), run under
# qemu-user as arm64's are: scripts/install-deps installs the cross compiler and the
# :i386 libraries. cmake/compiler_flags.cmake gives it SSE2 arithmetic.
# NOTE: qemu 7.2 emulates a processor with AVX wrongly for one of llvmpipe's texels in
# the pixel suite (the same binary passes on this machine's own AVX2 processor): the
# suites run as a Nehalem, SSE4.2 without AVX, where llvmpipe's code is emulated right.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(HALLWAY_CROSS_TRIPLET i686-linux-gnu)
set(HALLWAY_CROSS_QEMU qemu-i386-static)
set(HALLWAY_CROSS_CPU Nehalem)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

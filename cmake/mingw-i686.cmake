# Cross-compiles for 32-bit Windows with Debian's i686 mingw-w64 toolchain.
# The win32 thread variant for the viewer: it runs on one thread, and the posix
# variant's threads library imports GetTickCount64, which Windows XP lacks. C and C++
# use the same variant, so static libgcc and libstdc++ link with one threading model.
# googletest needs std::mutex, which g++ 12 has only in the posix variant: the unit
# suite and its googletest set HALLWAY_MINGW_THREADS to posix (they run under Wine).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
if(NOT HALLWAY_MINGW_THREADS)
  set(HALLWAY_MINGW_THREADS win32)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HALLWAY_MINGW_THREADS)

set(_mingw i686-w64-mingw32)
set(_threads ${HALLWAY_MINGW_THREADS})
find_program(CMAKE_C_COMPILER NAMES ${_mingw}-gcc-${_threads} REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_mingw}-g++-${_threads} REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_mingw}-windres REQUIRED)
find_program(CMAKE_AR NAMES ${_mingw}-gcc-ar-${_threads} ${_mingw}-ar)
find_program(CMAKE_RANLIB NAMES ${_mingw}-gcc-ranlib-${_threads} ${_mingw}-ranlib)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A bare Windows has no mingw runtime DLLs: link the compiler's runtimes into the
# executable. The header says Windows XP (5.01), the oldest system it runs on; the
# linker's default, 4.0, claims more than the imports allow. ASLR (with the relocations
# it needs kept) and DEP are asked for by name rather than left to the linker's
# defaults, which were off before binutils 2.36.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ \
-Wl,--major-subsystem-version,5,--minor-subsystem-version,1 \
-Wl,--major-os-version,5,--minor-os-version,1 -Wl,--dynamicbase,--nxcompat")

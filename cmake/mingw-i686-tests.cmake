# The unit suite cross-built for 32-bit Windows, run under Wine by CTest, in the posix
# thread variant that its googletest needs.
set(HALLWAY_MINGW_THREADS posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)

# The suite's stand-ins define the Win32 and OpenGL entry points themselves. Declared
# without dllimport, the code under test calls those names directly, not through the
# system DLLs' import tables, and the stand-ins, ahead of the system libraries on the
# link line, answer.
# (GetModuleHandleA, which the C runtime imports as well: tests/wine/runtime_imports.cpp.)
set(CMAKE_CXX_FLAGS_INIT
  "-D_KERNEL32_ -D_USER32_ -D_GDI32_ -include ${CMAKE_CURRENT_LIST_DIR}/../tests/wine/posix_compat.h")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/wine/wine-exec)

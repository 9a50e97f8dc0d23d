# What every target of ours is built with, in one interface target that each library
# links PUBLIC (so the executables built on them get it too): warnings on, IEEE single
# precision kept, and the project's root as the include folder ("window/platform.h").
# The hallway's loop counts and vertex positions depend on every stepped float being
# rounded when it is stored. Warnings become errors with CMake's own
# CMAKE_COMPILE_WARNING_AS_ERROR (scripts/test sets it).
add_library(hallway_flags INTERFACE)
target_include_directories(hallway_flags INTERFACE ${PROJECT_SOURCE_DIR})
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(hallway_flags INTERFACE -Wall -Wextra -Wshadow -fno-fast-math)
  # NOTE: 32-bit x86 defaults to the x87 unit, which keeps floats in 80-bit
  # registers across steps; SSE2 arithmetic rounds each store as x86-64 does.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "i.86|x86" AND NOT EMSCRIPTEN)
    target_compile_options(hallway_flags INTERFACE -msse2 -mfpmath=sse)
  endif()
  # Hardened as Debian builds its packages: stack protection and fortified string and
  # memory calls (they need the optimiser, so not in Debug builds), for the exe too,
  # which reads files a user can replace. On Linux relocations are made read-only and
  # bound at start, position independent as the compiler defaults; the exe's ASLR and
  # DEP are the toolchain's (cmake/mingw-i686.cmake).
  if(NOT EMSCRIPTEN)
    target_compile_options(hallway_flags INTERFACE -fstack-protector-strong)
    target_compile_definitions(hallway_flags INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  endif()
  if(WIN32)
    # NOTE: mingw-w64's canary and its fortified calls live in libssp, which the driver
    # links for -fstack-protector-strong; statically under the toolchain's -static, so
    # the exe ships no libssp-0.dll. It seeds the canary with advapi32's CryptGenRandom,
    # which Windows XP has.
    target_link_options(hallway_flags INTERFACE -fstack-protector-strong)
  elseif(NOT EMSCRIPTEN)
    target_link_options(hallway_flags INTERFACE -Wl,-z,relro -Wl,-z,now)
  endif()
endif()

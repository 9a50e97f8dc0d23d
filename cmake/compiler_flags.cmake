# What every target of ours is built with, in one interface target that each library
# links PUBLIC (so the executables built on them get it too): warnings on, IEEE single
# precision kept, and the project's root as the include folder ("window/platform.h").
# The hallway's loop counts and vertex positions depend on every stepped float being
# rounded when it is stored, on every architecture: no fast-math, no fused multiply-add
# (which GCC makes by default off x86, rounding once for two operations), and on 32-bit
# x86 SSE2 arithmetic. tests/cross checks the arm64 and i386 builds draw amd64's figures.
# Warnings become errors with CMake's own CMAKE_COMPILE_WARNING_AS_ERROR (scripts/test
# sets it).
add_library(hallway_flags INTERFACE)
target_include_directories(hallway_flags INTERFACE ${PROJECT_SOURCE_DIR})
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(hallway_flags INTERFACE -Wall -Wextra -Wshadow -fno-fast-math
    -ffp-contract=off)
  # The same sources give the same bytes in any folder: the folders' names are kept out
  # of the debug information, __FILE__ and the build-id that follows them. The build
  # folder last, as the last match wins and it may lie inside the sources.
  target_compile_options(hallway_flags INTERFACE -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
  # NOTE: 32-bit x86 defaults to the x87 unit, which keeps floats in 80-bit
  # registers across steps; SSE2 arithmetic rounds each store as x86-64 does.
  # (Emscripten's wasm32 calls itself x86 too.)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "i.86|x86"
     AND NOT HALLWAY_PLATFORM STREQUAL "web")
    target_compile_options(hallway_flags INTERFACE -msse2 -mfpmath=sse)
  endif()
  # Hardened as Debian builds its packages: stack protection and fortified string and
  # memory calls (they need the optimiser, so not in Debug builds), for the exe too,
  # which reads files a user can replace. On Linux relocations are made read-only and
  # bound at start, position independent as the compiler defaults; the exe's ASLR and
  # DEP are the toolchain's (cmake/mingw-i686.cmake).
  if(NOT HALLWAY_PLATFORM STREQUAL "web")
    target_compile_options(hallway_flags INTERFACE -fstack-protector-strong)
    # Not where the build's own flags choose a level already (Debian's CPPFLAGS, Fedora's
    # -Wp,-D_FORTIFY_SOURCE=3): a second definition warns on every file.
    string(TOUPPER "${CMAKE_BUILD_TYPE}" _config)
    if(NOT "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_config}}" MATCHES "_FORTIFY_SOURCE")
      target_compile_definitions(hallway_flags INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    endif()
  endif()
  if(HALLWAY_PLATFORM STREQUAL "windows")
    # NOTE: mingw-w64's canary and its fortified calls live in libssp, which the driver
    # links for -fstack-protector-strong; statically under the toolchain's -static, so
    # the exe ships no libssp-0.dll. It seeds the canary with advapi32's CryptGenRandom,
    # which Windows XP has.
    target_link_options(hallway_flags INTERFACE -fstack-protector-strong)
  elseif(HALLWAY_PLATFORM STREQUAL "sdl")
    target_link_options(hallway_flags INTERFACE -Wl,-z,relro -Wl,-z,now)
  endif()
endif()
# NOTE: a 32-bit Linux build's open() refuses a file of 2 GiB or more (EOVERFLOW) unless
# off_t is 64 bits wide: the loader would take a giant picture for a missing one.
if(HALLWAY_PLATFORM STREQUAL "sdl")
  target_compile_definitions(hallway_flags INTERFACE _FILE_OFFSET_BITS=64)
endif()

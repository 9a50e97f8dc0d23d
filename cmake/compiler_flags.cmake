# Warnings on, and IEEE single precision kept: the hallway's loop counts and vertex
# positions depend on every stepped float being rounded when it is stored.
function(hallway_set_flags target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -fno-fast-math)
    if(HALLWAY_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
    # NOTE: 32-bit x86 defaults to the x87 unit, which keeps floats in 80-bit
    # registers across steps; SSE2 arithmetic rounds each store as x86-64 does.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "i.86|x86" AND NOT EMSCRIPTEN)
      target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
    endif()
  endif()
endfunction()

# The web build's toolchain: emscripten's own, found beside the emcc on the PATH
# (Debian's is in /usr/share/emscripten; an SDK keeps it elsewhere).
find_program(HALLWAY_EMCC emcc REQUIRED)
# NOTE: Debian's /usr/bin/emcc is a link to the folder's own wrapper.
file(REAL_PATH ${HALLWAY_EMCC} _hallway_emscripten)
get_filename_component(_hallway_emscripten ${_hallway_emscripten} DIRECTORY)
include(${_hallway_emscripten}/cmake/Modules/Platform/Emscripten.cmake)

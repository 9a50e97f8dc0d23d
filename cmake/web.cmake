# The web build: the same program compiled to WebAssembly on the page's layer
# (window/web_*), with the OpenGL 1.1 subset of its own on WebGL 1. It gives the page
# (index.html), the script and the wasm, and the packed pictures (hallway.data).
add_library(hallway_web STATIC
  ${win32_core_sources}
  window/web/windows.cpp
  window/web/messages.cpp
  window/web/context.cpp
  window/web/boxes.cpp
  window/web/display.cpp
  window/web/gl/context.cpp
)
target_include_directories(hallway_web PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
hallway_set_flags(hallway_web)
add_library(hallway_webgl STATIC window/web/gl/gl.cpp window/web/gl/draw.cpp)
target_include_directories(hallway_webgl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
hallway_set_flags(hallway_webgl)

set(web_library ${CMAKE_CURRENT_SOURCE_DIR}/window/web/library.js)
# NOTE: the browser runs the program only between its own events; asyncify lets WinMain
# keep its loop and give the browser control inside SwapBuffers and while a dialog waits.
set(web_layer_options
  --js-library ${web_library}
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['web_wait_frame','web_wait_event','web_fullscreen_enter','web_fullscreen_leave']"
  -sMODULARIZE -sEXPORT_NAME=createHallway
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH
  # NOTE: Win32 tells class atoms and resource ids from strings by their value below
  # 0x10000, where no object lives; wasm puts data from address 1024 on unless told.
  -sGLOBAL_BASE=65536
)
# The program's page: pic/ packed into the in-memory file system it reads every frame,
# which the page writes a dropped picture into.
set(web_link_options ${web_layer_options}
  "-sEXPORTED_RUNTIME_METHODS=['FS']"
  -sFORCE_FILESYSTEM
  --preload-file ${CMAKE_CURRENT_SOURCE_DIR}/pic@/pic
)

add_executable(hallway window/web/main.cpp)
target_link_libraries(hallway PRIVATE hallway_core hallway_web hallway_webgl)
target_link_options(hallway PRIVATE ${web_link_options})
set_target_properties(hallway PROPERTIES SUFFIX ".js" LINK_DEPENDS ${web_library})
hallway_set_flags(hallway)
configure_file(window/web/index.html ${CMAKE_CURRENT_BINARY_DIR}/index.html COPYONLY)

# For the tests: the same page with the recording GL stand-in in place of the subset.
option(HALLWAY_WEB_TESTS "Build the web tests' recording and contract pages" ON)
if(HALLWAY_WEB_TESTS)
  add_executable(hallway_gl_stream window/web/main.cpp tests/web/gl_stream_page.cpp
    tests/support/gl/gl_recorder.cpp)
  target_include_directories(hallway_gl_stream PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(hallway_gl_stream PRIVATE hallway_core hallway_web)
  target_link_options(hallway_gl_stream PRIVATE ${web_link_options}
    "-sEXPORTED_FUNCTIONS=['_main','_RecordedGlCalls']" "-sEXPORTED_RUNTIME_METHODS=['FS','UTF8ToString']")
  set_target_properties(hallway_gl_stream PROPERTIES SUFFIX ".js" OUTPUT_NAME hallway
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/gl-stream LINK_DEPENDS ${web_library})
  hallway_set_flags(hallway_gl_stream)
  configure_file(window/web/index.html ${CMAKE_CURRENT_BINARY_DIR}/gl-stream/index.html COPYONLY)

  # The Win32 contract table (tests/contract) on the web layer, with Debian's googletest
  # sources built for wasm.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest/googletest ${CMAKE_CURRENT_BINARY_DIR}/googletest
    EXCLUDE_FROM_ALL)
  add_executable(contract_web tests/contract/win32_contract.cpp tests/contract/web_adapter.cpp)
  target_include_directories(contract_web PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(contract_web PRIVATE hallway_web gtest)
  target_link_options(contract_web PRIVATE ${web_layer_options})
  set_target_properties(contract_web PROPERTIES SUFFIX ".js" OUTPUT_NAME contract
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/contract LINK_DEPENDS ${web_library})
  hallway_set_flags(contract_web)
  configure_file(tests/contract/web_contract.html ${CMAKE_CURRENT_BINARY_DIR}/contract/index.html
    COPYONLY)
endif()

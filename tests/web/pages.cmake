# The web suites' own pages (tests/web/CMakeLists.txt runs them), included by the web
# build of the web-tests preset (window/web/CMakeLists.txt), with its options.
#
# gl-stream/: the program's page with the recording GL stand-in in place of the subset.
add_executable(hallway_gl_stream main.cpp picture_check.cpp ${PROJECT_SOURCE_DIR}/tests/web/gl_stream_page.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/gl/gl_recorder.cpp)
target_include_directories(hallway_gl_stream PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(hallway_gl_stream PRIVATE hallway_viewer hallway_web)
target_link_options(hallway_gl_stream PRIVATE ${web_link_options}
  "-sEXPORTED_FUNCTIONS=['_main','_RecordedGlCalls']" "-sEXPORTED_RUNTIME_METHODS=['FS','UTF8ToString']")
set_target_properties(hallway_gl_stream PROPERTIES SUFFIX ".js" OUTPUT_NAME hallway
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/gl-stream LINK_DEPENDS "${web_library}")
hallway_web_package_id(hallway_gl_stream)
hallway_web_page(${CMAKE_BINARY_DIR}/gl-stream)
# A whole page of another build, which the page's suite serves as a new version.
hallway_web_service_worker(${CMAKE_BINARY_DIR}/gl-stream hallway_gl_stream)

# contract/: the Win32 contract table (tests/contract) on the web layer, with Debian's
# googletest sources built for wasm.
set(HALLWAY_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "googletest's sources, built for wasm")
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${HALLWAY_GOOGLETEST_SOURCE}/googletest ${CMAKE_BINARY_DIR}/googletest
  EXCLUDE_FROM_ALL)
# Not ours: built as Debian ships it, whatever warnings it gives.
set_property(TARGET gtest PROPERTY COMPILE_WARNING_AS_ERROR OFF)
add_executable(contract_web ${PROJECT_SOURCE_DIR}/tests/contract/win32_contract.cpp
  ${PROJECT_SOURCE_DIR}/tests/contract/web_adapter.cpp)
target_include_directories(contract_web PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(contract_web PRIVATE hallway_web gtest)
target_link_options(contract_web PRIVATE ${web_layer_options})
set_target_properties(contract_web PROPERTIES SUFFIX ".js" OUTPUT_NAME contract
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/contract LINK_DEPENDS "${web_library}")
configure_file(${PROJECT_SOURCE_DIR}/tests/contract/web_contract.html ${CMAKE_BINARY_DIR}/contract/index.html
  COPYONLY)

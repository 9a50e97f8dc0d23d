# Read by cpack once per generator. The .deb owns /usr; the tarball is unpacked by
# hand (tar -C /), so it goes below /usr/local, beside what the system manages.
# Staging uses DESTDIR, where the install step sees CPACK_INSTALL_PREFIX as its prefix.
# The Windows zip keeps the prefix cpack gives it.
# Every time in a package is the last commit's, so that the same sources give the same
# bytes: SOURCE_DATE_EPOCH, which the DEB generator and tarball_entries.cmake read, from
# git when the caller set none; in a tree without git (an unpacked source tarball) the
# time git archive gave its files.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  # The sources' own repository only, not one they were unpacked inside.
  execute_process(COMMAND git -C ${CPACK_HALLWAY_SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE _top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND git -C ${CPACK_HALLWAY_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT _top STREQUAL CPACK_HALLWAY_SOURCE_DIR OR NOT _epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP ${CPACK_HALLWAY_SOURCE_DIR}/CMakeLists.txt _epoch "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${_epoch})
endif()

if(CPACK_SOURCE_INSTALLED_DIRECTORIES)
  # package_source: the source folder below one top folder.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  return()
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  return()
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_INSTALL_PREFIX /usr/local)
else()
  set(CPACK_INSTALL_PREFIX /usr)
  # The .deb alone also carries Debian's own files (packaging.cmake's component debian).
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 _build)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${_build} hallway debian /)
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX ${CPACK_INSTALL_PREFIX})

# Read by cpack once per generator. The .deb owns /usr; the tarball is unpacked by
# hand (tar -C /), so it goes below /usr/local, beside what the system manages.
# Staging uses DESTDIR, where the install step sees CPACK_INSTALL_PREFIX as its prefix.
if(CPACK_SOURCE_INSTALLED_DIRECTORIES)
  # package_source: the source folder below one top folder.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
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

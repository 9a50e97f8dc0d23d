# Read by cpack once per generator. The .deb owns /usr; the tarball is unpacked by
# hand (tar -C /), so it goes below /usr/local, beside what the system manages.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr/local)
endif()

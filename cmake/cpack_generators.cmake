# Read by cpack once per generator. The .deb owns /usr; the tarball is unpacked by
# hand (tar -C /), so it goes below /usr/local, beside what the system manages.
# Staging uses DESTDIR, where the install step sees CPACK_INSTALL_PREFIX as its prefix.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_INSTALL_PREFIX /usr/local)
else()
  set(CPACK_INSTALL_PREFIX /usr)
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX ${CPACK_INSTALL_PREFIX})

# Install rules and packages for users.
#
# Linux: the binary in lib/hallway/, off the PATH, the pictures in share/hallway/pic,
# and on the PATH a launcher, bin/hallway, that starts the binary in share/hallway (or
# in the user's copy of the pictures), because the program reads pic/ relative to its
# working directory; the menu entry runs the launcher. The manual page, the licence
# and the changelog beside them. Packages: .deb and .tar.gz (cpack in the build
# directory).
# Windows: hallway.exe with pic/ beside it, packed as a zip.

set(CPACK_PACKAGE_NAME hallway)
set(CPACK_PACKAGE_VENDOR "Tavrin")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "First-person OpenGL viewer of a short lit hallway")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Hallway developers <hallway@localhost>")
set(CPACK_STRIP_FILES ON)
set(HALLWAY_COPYRIGHT "Copyright (C) 2026 the Hallway developers")

set(_hallway_pictures
  ${PROJECT_SOURCE_DIR}/pic/try.bmp
  ${PROJECT_SOURCE_DIR}/pic/wall.bmp
  ${PROJECT_SOURCE_DIR}/pic/rightwall.bmp
  ${PROJECT_SOURCE_DIR}/pic/ceilinglampday.bmp
  ${PROJECT_SOURCE_DIR}/pic/ceilinglampnight.bmp
)

if(WIN32)
  # Version information and the icon (drawn by tools/make_pictures --icon) in the exe.
  enable_language(RC)
  set(HALLWAY_ICON ${CMAKE_CURRENT_LIST_DIR}/hallway.ico)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/hallway.rc.in ${CMAKE_CURRENT_BINARY_DIR}/hallway.rc @ONLY)
  target_sources(hallway PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/hallway.rc)
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/hallway.rc APPEND PROPERTY OBJECT_DEPENDS ${HALLWAY_ICON})

  # Unzipped anywhere, the exe finds pic\ beside it when started from its folder.
  install(TARGETS hallway RUNTIME DESTINATION .)
  install(FILES ${_hallway_pictures} DESTINATION pic)
  # A short guide for Windows users: keys, pic\ beside the exe, what each box means.
  # Written with CRLF line ends whatever the source has: Notepad of older Windows shows
  # only those as lines.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/windows-readme.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  # The launcher finds the binary and the pictures at these places below its prefix.
  install(TARGETS hallway RUNTIME DESTINATION lib/hallway)
  # Stripped as Debian strips: also of the compiler's comment and a plain .note section,
  # which nothing reads from an installed program.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/hallway/hallway\" COMMAND_ERROR_IS_FATAL ANY)
    endif()
  ")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/hallway-launcher.sh.in ${CMAKE_CURRENT_BINARY_DIR}/hallway-launcher
    @ONLY)
  install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/hallway-launcher DESTINATION bin RENAME hallway)
  install(FILES ${_hallway_pictures} DESTINATION share/hallway/pic)

  # The entry names the launcher's absolute path, known only when installing: the
  # prefix of a package differs from the one configured here.
  set(_desktop ${CMAKE_CURRENT_BINARY_DIR}/hallway.desktop)
  install(CODE "
    set(HALLWAY_INSTALLED_LAUNCHER \"\${CMAKE_INSTALL_PREFIX}/bin/hallway\")
    configure_file(\"${CMAKE_CURRENT_LIST_DIR}/hallway.desktop.in\" \"${_desktop}\" @ONLY)
  ")
  install(FILES ${_desktop} DESTINATION share/applications)

  # The program's own icon in the sizes desktops look for in the hicolor theme, drawn
  # by the picture tool as it draws the Windows one.
  set(_icons)
  foreach(size 16 32 48 64 128 256)
    set(_icon ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/hallway.png)
    add_custom_command(OUTPUT ${_icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}
      COMMAND make_pictures --icon ${_icon} ${size}
      DEPENDS make_pictures VERBATIM)
    install(FILES ${_icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
    list(APPEND _icons ${_icon})
  endforeach()
  add_custom_target(hallway_icons ALL DEPENDS ${_icons})
  # What software centres show of it, found through the desktop entry.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.example.hallway.metainfo.xml DESTINATION share/metainfo)

  # The licence as Debian reads it: LICENSE's terms in the machine-readable copyright
  # format, under the name Debian gives the MIT licence (Expat). Written from LICENSE,
  # so that the terms are kept in one place.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE _licence)
  string(REGEX REPLACE "^.*(Permission is hereby granted)" "\\1" _terms "${_licence}")
  string(STRIP "${_terms}" _terms)
  string(REPLACE "\n\n" "\n.\n" _terms "${_terms}")
  string(REPLACE "\n" "\n " HALLWAY_EXPAT_TERMS " ${_terms}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION share/doc/hallway)

  # Documentation compressed as Debian's tools compress it: the most, without the
  # file's name and time, so that a build gives the same bytes every time.
  set(_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${_changelog}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog
    COMMAND gzip -9nf ${CMAKE_CURRENT_BINARY_DIR}/changelog
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog VERBATIM)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/hallway.1.in ${CMAKE_CURRENT_BINARY_DIR}/hallway.1 @ONLY)
  set(_manual ${CMAKE_CURRENT_BINARY_DIR}/hallway.1.gz)
  add_custom_command(OUTPUT ${_manual}
    COMMAND gzip -9nkf ${CMAKE_CURRENT_BINARY_DIR}/hallway.1
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/hallway.1 VERBATIM)
  add_custom_target(hallway_documents ALL DEPENDS ${_changelog} ${_manual})
  install(FILES ${_changelog} DESTINATION share/doc/hallway)
  install(FILES ${_manual} DESTINATION share/man/man1)

  # What lintian is told to accept, with the reasons, in the .deb only: below
  # /usr/local the file would be read by nothing.
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      file(INSTALL \"${CMAKE_CURRENT_LIST_DIR}/lintian-overrides\"
        DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/lintian/overrides\" RENAME hallway)
    endif()
  ")

  set(CPACK_GENERATOR DEB TGZ)
  # Stage with DESTDIR, so that the install step above sees the package's real prefix.
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_generators.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/tarball_entries.cmake)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Beside the libraries the binary links (found by shlibdeps): SDL opens libGL.so.1
  # at run time on X11 (libgl1 brings its GLX vendor) and libEGL.so.1 on native
  # Wayland, where without it no window is made. The message boxes' preferred font.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1, fonts-dejavu-core")
  # The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; cpack indents these lines.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
A short hallway drawn with OpenGL, seen as one walks along it: a tiled
floor, plastered and panelled walls with an opening, and four ceiling
lamps. By day the hallway is unlit; at night four lights come on.
Walk with the arrow keys, switch day and night with D and N, toggle
fullscreen with F1 and leave with Escape. The pictures are read on
every frame, so a picture changed in an image editor shows at once.]=])
endif()

include(CPack)

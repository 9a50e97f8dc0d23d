# Install rules and packages for users.
#
# Linux: the binary in libexec/hallway/, off the PATH, the pictures in share/hallway/pic,
# and on the PATH a launcher, bin/hallway, that starts the binary in share/hallway (or
# in the user's copy of the pictures), because the program reads pic/ relative to its
# working directory; the menu entry runs the launcher. The manual page and the licence
# beside them. Packages: .deb and .tar.gz (cpack in the build directory), for users who
# build their own; distributions build from the source tarball (target source_tarball)
# and, on Debian, with debian/.
# Windows: hallway.exe with pic/ beside it, packed as a zip.

set(CPACK_PACKAGE_NAME hallway)
set(CPACK_PACKAGE_VENDOR "Tavrin")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "First-person OpenGL viewer of a short lit hallway")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# A placeholder, under the domain reserved for names of no one's: the project has no
# address of its own yet. debian/control and debian/changelog name the same one.
set(CPACK_PACKAGE_CONTACT "Hallway Placeholder Maintainer <placeholder@example.org>")
set(CPACK_STRIP_FILES ON)
# The same sources give the same packages: folders made by the install get these modes
# whatever the umask, and cpack takes its times from the last commit
# (cpack_generators.cmake) unless SOURCE_DATE_EPOCH says otherwise.
if(NOT DEFINED CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS)
  set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
set(CPACK_HALLWAY_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(HALLWAY_COPYRIGHT "Copyright (C) 2026 the Hallway developers")

# The version is the project's (project() above); Debian reads a package's version from
# debian/changelog alone, so its latest entry must name the same one, with the Debian
# revision that the .deb takes too. The source tarball holds no debian/ (.gitattributes):
# built from it, the .deb has revision 1 and none of Debian's files.
set(HALLWAY_DEBIAN_REVISION 1)
set(_debian ${PROJECT_SOURCE_DIR}/debian)
if(EXISTS ${_debian}/changelog)
  file(STRINGS ${_debian}/changelog _latest LIMIT_COUNT 1)
  if(NOT _latest MATCHES "^hallway \\(([^-)]+)-([^)]+)\\)")
    message(FATAL_ERROR "debian/changelog: no 'hallway (VERSION-REVISION)' at the top")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "debian/changelog's latest entry is ${CMAKE_MATCH_1}, the project ${PROJECT_VERSION}: "
      "add an entry for it (dch -v ${PROJECT_VERSION}-1)")
  endif()
  set(HALLWAY_DEBIAN_REVISION ${CMAKE_MATCH_2})
endif()

# Where a folder below the install prefix is at install time, when the prefix may be a
# package's rather than the one configured (an absolute folder stays where it is).
function(hallway_installed_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "\${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# The same for the launcher, which finds its prefix from its own place ($prefix).
function(hallway_launcher_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "$prefix/${dir}" PARENT_SCOPE)
  endif()
endfunction()

set(_hallway_pictures
  ${PROJECT_SOURCE_DIR}/pic/try.bmp
  ${PROJECT_SOURCE_DIR}/pic/wall.bmp
  ${PROJECT_SOURCE_DIR}/pic/rightwall.bmp
  ${PROJECT_SOURCE_DIR}/pic/ceilinglampday.bmp
  ${PROJECT_SOURCE_DIR}/pic/ceilinglampnight.bmp
)

if(HALLWAY_PLATFORM STREQUAL "windows")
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
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_generators.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/zip_entries.cmake)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  # The folders are GNUInstallDirs', which a distribution's build sets as its layout
  # wants (Arch's lib for the viewer, Debian's games/ folders, say): the program's own
  # files in DATADIR, what desktops look up (the menu entry, the icons, the metainfo)
  # in DATAROOTDIR, which the XDG folders name.
  include(GNUInstallDirs)
  set(_viewer_dir ${CMAKE_INSTALL_LIBEXECDIR}/hallway)
  set(_data_dir ${CMAKE_INSTALL_DATADIR}/hallway)

  install(TARGETS hallway RUNTIME DESTINATION ${_viewer_dir})
  # Stripped as Debian strips: also of the compiler's comment and a plain .note section,
  # which nothing reads from an installed program.
  hallway_installed_path(_installed_viewer ${_viewer_dir}/hallway)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}${_installed_viewer}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()
  ")
  # The launcher finds the viewer and the pictures from its own place, so that an
  # unpacked tree runs wherever it was unpacked: the prefix as many folders above the
  # launcher as the bin folder lies below it, each folder below the prefix (or where
  # an absolute one says).
  if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
    set(HALLWAY_LAUNCHER_PREFIX "${CMAKE_INSTALL_PREFIX}")
  else()
    set(HALLWAY_LAUNCHER_PREFIX "$here")
    string(REPLACE "/" ";" _steps "${CMAKE_INSTALL_BINDIR}")
    foreach(_step IN LISTS _steps)
      set(HALLWAY_LAUNCHER_PREFIX "$(dirname \"${HALLWAY_LAUNCHER_PREFIX}\")")
    endforeach()
  endif()
  hallway_launcher_path(HALLWAY_LAUNCHER_DATA ${_data_dir})
  hallway_launcher_path(HALLWAY_LAUNCHER_VIEWER ${_viewer_dir}/hallway)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/hallway-launcher.sh.in ${CMAKE_CURRENT_BINARY_DIR}/hallway-launcher
    @ONLY)
  install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/hallway-launcher DESTINATION ${CMAKE_INSTALL_BINDIR}
    RENAME hallway)
  install(FILES ${_hallway_pictures} DESTINATION ${_data_dir}/pic)

  # The entry names the launcher's absolute path, known only when installing: the
  # prefix of a package differs from the one configured here.
  set(_desktop ${CMAKE_CURRENT_BINARY_DIR}/hallway.desktop)
  hallway_installed_path(_installed_launcher ${CMAKE_INSTALL_BINDIR}/hallway)
  install(CODE "
    set(HALLWAY_INSTALLED_LAUNCHER \"${_installed_launcher}\")
    configure_file(\"${CMAKE_CURRENT_LIST_DIR}/hallway.desktop.in\" \"${_desktop}\" @ONLY)
  ")
  install(FILES ${_desktop} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)

  # The program's own icon in the sizes desktops look for in the hicolor theme, as the
  # picture tool drew them (tools/make_pictures --icon FILE.png SIZE; the packages
  # suite checks that they still are its drawing). Shipped rather than drawn here, as a
  # cross build cannot run the tool it builds.
  foreach(size 16 32 48 64 128 256)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/${size}x${size}/hallway.png
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  # What software centres show of it, found through the desktop entry.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/org.example.hallway.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

  # The licence in Debian's machine-readable copyright format, which every package of
  # ours carries: LICENSE's terms under the name Debian gives the MIT licence (Expat).
  # Written from LICENSE, so that the terms are kept in one place.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE _licence)
  string(REGEX REPLACE "^.*(Permission is hereby granted)" "\\1" _terms "${_licence}")
  string(STRIP "${_terms}" _terms)
  string(REPLACE "\n\n" "\n.\n" _terms "${_terms}")
  string(REPLACE "\n" "\n " HALLWAY_EXPAT_TERMS " ${_terms}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # The manual compressed as Debian's tools compress it: the most, without the file's
  # name and time, so that a build gives the same bytes every time.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/hallway.1.in ${CMAKE_CURRENT_BINARY_DIR}/hallway.1 @ONLY)
  set(_manual ${CMAKE_CURRENT_BINARY_DIR}/hallway.1.gz)
  add_custom_command(OUTPUT ${_manual}
    COMMAND gzip -9nkf ${CMAKE_CURRENT_BINARY_DIR}/hallway.1
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/hallway.1 VERBATIM)
  add_custom_target(hallway_documents ALL DEPENDS ${_manual})
  install(FILES ${_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # Debian's own files, the changelog and what lintian is told to accept (with the
  # reasons), go into the .deb alone (cpack_generators.cmake asks for this component):
  # a plain install, or another distribution's package, has no use for them. The same
  # files as the source package's.
  if(EXISTS ${_debian}/changelog)
    set(_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz)
    add_custom_command(OUTPUT ${_changelog}
      COMMAND ${CMAKE_COMMAND} -E copy ${_debian}/changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian
      COMMAND gzip -9nf ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian
      DEPENDS ${_debian}/changelog VERBATIM)
    add_custom_target(hallway_debian_changelog ALL DEPENDS ${_changelog})
    install(FILES ${_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
    install(FILES ${_debian}/hallway.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
      RENAME hallway COMPONENT debian EXCLUDE_FROM_ALL)
  endif()

  set(CPACK_GENERATOR DEB TGZ)
  # Stage with DESTDIR, so that the install step above sees the package's real prefix.
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_generators.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/tarball_entries.cmake
    ${CMAKE_CURRENT_LIST_DIR}/deb_entries.cmake)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${HALLWAY_DEBIAN_REVISION})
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

# The source tarball distributions build from, hallway-VERSION.tar.gz in the build
# folder: the committed sources of the commit checked out, below one folder
# hallway-VERSION/, nothing of a build, every time the commit's (git archive), and
# compressed without a name or time of its own, so that a commit gives the same bytes.
# Debian's source package takes it as its .orig.tar.gz.
find_package(Git QUIET)
if(GIT_FOUND)
  set(_source_tarball hallway-${PROJECT_VERSION}.tar)
  add_custom_target(source_tarball
    COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} archive --format=tar --prefix=hallway-${PROJECT_VERSION}/
      -o ${CMAKE_BINARY_DIR}/${_source_tarball} HEAD
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/${_source_tarball}
    COMMENT "Source tarball ${CMAKE_BINARY_DIR}/${_source_tarball}.gz"
    VERBATIM)
endif()
# CPack's own package_source packs the source folder as it lies, untracked files and
# all: it is kept to a top folder of its own and without what git ignores
# (cpack_generators.cmake), but source_tarball is the release's.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME hallway-${PROJECT_VERSION}-worktree)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "^${PROJECT_SOURCE_DIR}/build/" "^${PROJECT_SOURCE_DIR}/screenshots/"
  "^${CMAKE_BINARY_DIR}/")

include(CPack)

# Run by cpack after it made each package (CPACK_POST_BUILD_SCRIPTS). The tarball is
# unpacked by hand with tar -C /, and tar gives every folder it holds the archive's
# time and mode: so it holds entries for the files and the project's own folders
# only, and none for the system's (/usr, /usr/local, share/applications, ...),
# which tar makes only when they are missing. package_source's tarball keeps every
# entry, its modes without the group's and others' write that a umask may have given
# the checkout.
if(NOT CPACK_GENERATOR STREQUAL "TGZ")
  return()
endif()
set(modes)
if(CPACK_SOURCE_INSTALLED_DIRECTORIES)
  set(modes --mode=go-w)
endif()
foreach(tarball IN LISTS CPACK_PACKAGE_FILES)
  if(NOT tarball MATCHES "\\.tar\\.gz$")
    continue()
  endif()
  set(tree ${tarball}.tree)
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  execute_process(COMMAND tar -xzf ${tarball} -C ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE entries RELATIVE ${tree} LIST_DIRECTORIES true ${tree}/*)
  set(kept)
  foreach(entry IN LISTS entries)
    if(CPACK_SOURCE_INSTALLED_DIRECTORIES)
      list(APPEND kept ${entry})
      continue()
    endif()
    # A folder is the project's when it, or one above it, is named hallway.
    if(NOT IS_DIRECTORY ${tree}/${entry} OR entry MATCHES "(^|/)hallway(/|$)")
      list(APPEND kept ${entry})
    endif()
  endforeach()
  list(SORT kept)
  list(JOIN kept "\n" listed)
  file(WRITE ${tree}.list "${listed}\n")
  # The same bytes from the same sources: the entries in name order, every time clamped
  # to SOURCE_DATE_EPOCH (cpack_generators.cmake sets it), gzip without a name or time.
  execute_process(COMMAND tar -cf - --format=gnu --no-recursion --owner=0 --group=0 --numeric-owner ${modes}
      --sort=name --mtime=@$ENV{SOURCE_DATE_EPOCH} --clamp-mtime -C ${tree} -T ${tree}.list
    COMMAND gzip -9n OUTPUT_FILE ${tarball} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree} ${tree}.list)
endforeach()

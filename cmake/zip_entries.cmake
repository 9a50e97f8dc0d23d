# Run by cpack after it made each package (CPACK_POST_BUILD_SCRIPTS). cpack adds the
# zip's entries in the order the file system lists the staged files (ext4 and tmpfs
# differ), with their own times and modes: the zip is packed again with its files in
# name order, the exe's mode 755 and the others' 644 whatever the umask, and every time
# SOURCE_DATE_EPOCH's (cpack_generators.cmake sets it).
if(NOT CPACK_GENERATOR STREQUAL "ZIP")
  return()
endif()
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  if(NOT zip MATCHES "\\.zip$")
    continue()
  endif()
  set(tree ${zip}.tree)
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE files RELATIVE ${tree} LIST_DIRECTORIES false ${tree}/*)
  list(SORT files)
  foreach(entry IN LISTS files)
    if(entry MATCHES "\\.exe$")
      file(CHMOD ${tree}/${entry} FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
    else()
      file(CHMOD ${tree}/${entry} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
  endforeach()
  list(JOIN files "\n" listed)
  file(WRITE ${tree}.list "${listed}\n")
  # Info-ZIP's zip without its extra fields (-X), which would keep each file's access
  # and change times, and without folder entries (-D); its times local, so in UTC.
  set(ENV{TZ} UTC)
  execute_process(COMMAND touch -d @$ENV{SOURCE_DATE_EPOCH} ${files} WORKING_DIRECTORY ${tree}
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${zip})
  execute_process(COMMAND zip -q -X -D -9 ${zip} -@ INPUT_FILE ${tree}.list WORKING_DIRECTORY ${tree}
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree} ${tree}.list)
endforeach()

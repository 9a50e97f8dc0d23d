# Gives the packed pictures' block in the program's script (JS) a package id made from the
# packed data itself (DATA) instead of emscripten's random one, so that the same sources
# give the same script: a relink with nothing changed is not a new version of the page.
#   cmake -DJS=hallway.js -DDATA=hallway.data -P web_package_uuid.cmake
file(SHA256 ${DATA} digest)
# A name-based UUID (RFC 4122, version 5) in the DNS namespace, named by the data's digest.
string(UUID id NAMESPACE 6ba7b810-9dad-11d1-80b4-00c04fd430c8 NAME ${digest} TYPE SHA1)
file(READ ${JS} script)
string(REGEX REPLACE "\"package_uuid\":\"[0-9a-f-]+\"" "\"package_uuid\":\"${id}\"" fixed
  "${script}")
if(fixed STREQUAL script AND NOT script MATCHES "\"package_uuid\":\"${id}\"")
  message(FATAL_ERROR "${JS} holds no package_uuid to fix")
endif()
if(NOT fixed STREQUAL script)
  file(WRITE ${JS} "${fixed}")
endif()

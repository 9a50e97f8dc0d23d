# Writes the page's service worker (window/web/service-worker.js.in) into DIR: the files
# it keeps (FILES, names in DIR) with the SHA-256 of each, and a version from them, so
# that every build that changes one of them is a new worker and the visitor's copy is
# renewed, and the worker keeps only the files of its own build. The same list goes to
# DIR/build.json, against which the page checks the program's files it loads.
#   cmake -DDIR=... -DFILES="a;b" -DTEMPLATE=... -P web_service_worker.cmake
set(digests "")
set(entries "")
foreach(name ${FILES})
  file(SHA256 ${DIR}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  list(APPEND entries "\"${name}\": \"${digest}\"")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 HALLWAY_WEB_VERSION)
list(JOIN entries ", " HALLWAY_WEB_FILES)
configure_file(${TEMPLATE} ${DIR}/service-worker.js @ONLY)
file(WRITE ${DIR}/build.json
  "{\"version\": \"${HALLWAY_WEB_VERSION}\", \"files\": {${HALLWAY_WEB_FILES}}}\n")

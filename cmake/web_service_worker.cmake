# Writes the page's service worker (window/web/service-worker.js.in) into DIR: the files
# it keeps (FILES, names in DIR) and a version from their contents, so that every build
# that changes one of them is a new worker and the visitor's copy is renewed.
#   cmake -DDIR=... -DFILES="a;b" -DTEMPLATE=... -P web_service_worker.cmake
set(digests "")
set(quoted "")
foreach(name ${FILES})
  file(SHA256 ${DIR}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  list(APPEND quoted "\"${name}\"")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 HALLWAY_WEB_VERSION)
list(JOIN quoted ", " HALLWAY_WEB_FILES)
set(HALLWAY_WEB_FILES "\"./\", ${HALLWAY_WEB_FILES}")
configure_file(${TEMPLATE} ${DIR}/service-worker.js @ONLY)

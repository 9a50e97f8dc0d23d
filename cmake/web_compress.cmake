# Writes a compressed copy beside each of FILES in DIR, for servers that send a file as
# the browser takes it (tools/serve_web.py, and hosts as the README says): NAME.gz with
# GZIP, without the name and time gzip would otherwise store, so that the same sources
# give the same bytes; and NAME.br with BROTLI, when the machine has it.
#   cmake -DDIR=... -DFILES="a;b" -DGZIP=... [-DBROTLI=...] -P web_compress.cmake
foreach(name ${FILES})
  execute_process(COMMAND ${GZIP} -9 -n -c ${DIR}/${name} OUTPUT_FILE ${DIR}/${name}.gz
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${name}")
  endif()
  if(BROTLI)
    execute_process(COMMAND ${BROTLI} -q 11 -f -o ${DIR}/${name}.br ${DIR}/${name}
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "brotli failed on ${name}")
    endif()
  endif()
endforeach()

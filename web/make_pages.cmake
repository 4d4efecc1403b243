# Makes both forms of the page from page.html, savtools.js and the module:
#   SITE/index.html, SITE/savtools.js, SITE/savtools.wasm  (split)
#   SINGLE                                                  (one file)
# The single file carries the module in base64 in a script element that
# the script reads instead of fetching savtools.wasm.
# cmake -DPAGE=... -DSCRIPT=... -DMODULE=... -DSITE=... -DSINGLE=... -P make_pages.cmake
file(MAKE_DIRECTORY ${SITE})
file(COPY_FILE ${PAGE} ${SITE}/index.html ONLY_IF_DIFFERENT)
file(COPY_FILE ${SCRIPT} ${SITE}/savtools.js ONLY_IF_DIFFERENT)
file(COPY_FILE ${MODULE} ${SITE}/savtools.wasm ONLY_IF_DIFFERENT)

find_program(BASE64 base64 REQUIRED)
execute_process(COMMAND ${BASE64} -w 0 ${MODULE}
  OUTPUT_VARIABLE encoded
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "base64 failed on ${MODULE}")
endif()

file(READ ${PAGE} page)
file(READ ${SCRIPT} script)
string(FIND "${script}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${SCRIPT} holds </script, which would end it inside the page")
endif()
set(link [[<script src="savtools.js"></script>]])
string(FIND "${page}" "${link}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE} has no ${link}")
endif()
string(REPLACE "${link}"
  "<script id=\"savtools-module\" type=\"application/octet-stream\">${encoded}</script>\n<script>\n${script}</script>"
  page "${page}")
file(WRITE ${SINGLE} "${page}")

# Makes both forms of the page from page.html, savtools.js and the module:
#   SITE/index.html, SITE/savtools.js, SITE/savtools.wasm  (split)
#   SINGLE                                                  (one file)
# The single file carries the module in base64 in a script element that
# the script reads instead of fetching savtools.wasm.
# cmake -DPAGE=... -DSCRIPT=... -DMODULE=... -DSITE=... -DSINGLE=... -P make_pages.cmake
# The base64 of the bytes that HEX spells (an even number of digits).
function(hex_to_base64 hex out)
  set(digits "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(text "")
  set(at 0)
  while(at LESS length)
    # Three bytes (six hex digits) make four base64 digits; a last group
    # of one or two bytes is padded with zeros and "=".
    string(SUBSTRING "${hex}" ${at} 6 group)
    string(LENGTH "${group}" taken)
    set(padded "${group}00000")
    string(SUBSTRING "${padded}" 0 6 padded)
    math(EXPR value "0x${padded}")
    math(EXPR shown "${taken} / 2 + 1")
    foreach(shift IN ITEMS 18 12 6 0)
      if(shown GREATER 0)
        math(EXPR index "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${digits}" ${index} 1 digit)
        string(APPEND text "${digit}")
      else()
        string(APPEND text "=")
      endif()
      math(EXPR shown "${shown} - 1")
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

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
# The one script that runs inline is let run by its hash: the policy
# keeps 'unsafe-inline' out, so no script injected into the page runs.
set(inline "\n${script}")
string(SHA256 digest "${inline}")
hex_to_base64("${digest}" hash)
set(policy "script-src 'self'")
string(FIND "${page}" "${policy} " at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE} has no \"${policy}\" in its Content-Security-Policy")
endif()
string(REPLACE "${policy} " "${policy} 'sha256-${hash}' " page "${page}")
string(REPLACE "${link}"
  "<script id=\"savtools-module\" type=\"application/octet-stream\">${encoded}</script>\n<script>${inline}</script>"
  page "${page}")
file(WRITE ${SINGLE} "${page}")

# Runs the web address check as the configure step does, once for each value
# of a table, and expects good values to pass and the others to stop with a
# message that names the value and what is wrong with it.
#   cmake -DZARIK_WEB_SITE_SCRIPT=<cmake/ZarikWebSite.cmake> -P test_web_site_address.cmake

if(NOT ZARIK_WEB_SITE_SCRIPT)
  message(FATAL_ERROR "usage: cmake -DZARIK_WEB_SITE_SCRIPT=<cmake/ZarikWebSite.cmake> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

set(failures 0)

# expect(<value> <"ok" or part of the message>)
function(expect value outcome)
  execute_process(COMMAND ${CMAKE_COMMAND} "-DZARIK_WEB_SITE_ADDRESS=${value}" -P ${ZARIK_WEB_SITE_SCRIPT}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # The message is wrapped to the terminal's width: compare it unwrapped.
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  set(problem "")
  if(outcome STREQUAL "ok")
    if(NOT result EQUAL 0)
      set(problem "was refused: ${err}")
    endif()
  elseif(result EQUAL 0)
    set(problem "was accepted")
  else()
    string(REGEX REPLACE "[ \n]+" " " shown "ZARIK_WEB_SITE_ADDRESS \"${value}\"")
    string(FIND "${err}" "${shown}" named)
    string(FIND "${err}" "${outcome}" said)
    if(named EQUAL -1 OR said EQUAL -1)
      set(problem "was refused, but the message does not name the value and '${outcome}': ${err}")
    endif()
  endif()
  if(NOT problem STREQUAL "")
    message(SEND_ERROR "\"${value}\" ${problem}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

# Good addresses, the default among them.
expect("https://www.zarik.example/about/" ok)
expect("http://zarik.example" ok)
expect("https://zarik.example:8080/a/b?c=1&d=%20e#top" ok)
expect("https://x.example/~a_b-c.d/(e)*+,=!$'@" ok)

# Not web addresses.
expect("" "is empty")
expect("file:///etc/passwd" "does not start with http:// or https://")
expect("calc.exe" "does not start with http:// or https://")
expect("javascript:alert(1)" "does not start with http:// or https://")
expect("ftp://zarik.example/" "does not start with http:// or https://")
expect(" https://zarik.example/" "does not start with http:// or https://")
expect("http://" "does not name a host")
expect("https:///path" "does not name a host")
expect("https://user@zarik.example/" "does not name a host")
expect("https://.zarik.example/" "does not name a host")

# Characters no address holds, or that would break the generated sources.
expect("https://a b.example/" "holds a space at position 10")
expect("https://zarik.example/\ta" "holds the byte 0x09 at position 23")
expect("https://zarik.example/\na" "holds the byte 0x0a at position 23")
expect("https://zarik.example/\"" "holds the byte 0x22 at position 23")
expect("https://zarik.example/\\" "holds the byte 0x5c at position 23")
expect("https://zarik.example/a;b" "holds the byte 0x3b at position 24")
expect("https://zarik.example/<b>" "holds the byte 0x3c at position 23")
expect("https://zarik.example/café" "holds the byte 0xc3 at position 26")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} web address cases failed")
endif()
message(STATUS "every web address case passed")

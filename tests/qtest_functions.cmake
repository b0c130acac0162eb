# Lists the test functions of a Qt Test program (PROGRAM -functions, run
# offscreen) and writes in OUT a ctest entry for each, as
# gtest_discover_tests does for a GoogleTest program: TARGET.function in
# ctest's locale and TARGET.function.hu_HU in LOCALE, each TIMEOUT seconds at
# most.  A function's data rows run together in its entry.
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${PROGRAM} -functions
                OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -functions failed (${result}):\n${listed}${errors}")
endif()
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${listed}")
if(NOT functions)
  message(FATAL_ERROR "${PROGRAM} -functions listed no test function:\n${listed}${errors}")
endif()
set(text "")
foreach(function IN LISTS functions)
  string(REPLACE "()" "" function "${function}")
  foreach(variant "" ".hu_HU")
    set(name "${TARGET}.${function}${variant}")
    set(environment "QT_QPA_PLATFORM=offscreen")
    if(variant)
      string(APPEND environment ";LANG=${LOCALE};LC_ALL=${LOCALE}")
    endif()
    string(APPEND text "add_test([=[${name}]=] [=[${PROGRAM}]=] [=[${function}]=])\n"
                       "set_tests_properties([=[${name}]=] PROPERTIES ENVIRONMENT [=[${environment}]=] TIMEOUT ${TIMEOUT})\n")
  endforeach()
endforeach()
file(WRITE "${OUT}" "${text}")

# What the target program_folder (tools/run.sh) builds, read from ninja's
# graph: the objects of the three programs, and nothing of tests/, bench/ or
# the fuzzers (in the source tree or the build tree).
cmake_minimum_required(VERSION 3.16)
execute_process(COMMAND ${NINJA} -C ${BUILD} -t inputs program_folder
                OUTPUT_VARIABLE inputs ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ninja -t inputs program_folder failed: ${errors}")
endif()
string(REPLACE "\n" ";" inputs "${inputs}")
set(relative "")
foreach(input IN LISTS inputs)
  string(REPLACE "${SOURCE}/" "" input "${input}")
  string(REPLACE "${BUILD}/" "" input "${input}")
  list(APPEND relative "${input}")
  if(input MATCHES "^(tests|bench)/" OR input MATCHES "fuzz")
    message(FATAL_ERROR "program_folder builds ${input}, which the program does not need")
  endif()
endforeach()
foreach(object tavira/CMakeFiles/tavira.dir/main.cpp.o yearopen/CMakeFiles/yearopen.dir/main.cpp.o
               templates/CMakeFiles/tavira-start.dir/tavira_start.cpp.o)
  if(NOT object IN_LIST relative)
    message(FATAL_ERROR "program_folder does not build ${object}")
  endif()
endforeach()
list(LENGTH relative count)
message(STATUS "program_folder: ${count} inputs, no test, fuzzer or benchmark")

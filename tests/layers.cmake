# The layers of tavira/: books/ reaches none of the screens' folders; company/
# never reaches posting/ or reports/; reports/ never reaches posting/.  Run by
# ctest as a script: cmake -DSOURCE=<the project's folder> -P layers.cmake
set(rules
  "books:company posting reports"
  "company:posting reports"
  "reports:posting")
set(broken "")
foreach(rule ${rules})
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 above)
  string(REPLACE " " ";" above "${above}")
  file(GLOB_RECURSE files "${SOURCE}/tavira/${folder}/*.h" "${SOURCE}/tavira/${folder}/*.cpp")
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line ${includes})
      foreach(layer ${above})
        if(line MATCHES "\"${layer}/")
          file(RELATIVE_PATH name "${SOURCE}" "${file}")
          list(APPEND broken "${name}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(broken)
  list(JOIN broken "\n  " text)
  message(FATAL_ERROR "Includes that run back up the layers:\n  ${text}")
endif()

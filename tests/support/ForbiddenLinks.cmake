# Fails when a binary, or one of our own libraries it loads, needs a library
# whose name matches FORBIDDEN (a regular expression).
#
#   cmake -DLIBRARY=<binary> -DFORBIDDEN=<regex> -P ForbiddenLinks.cmake
#
# Reads the NEEDED entries with readelf, which unlike ldd runs nothing and
# does not depend on how the loader resolves the names. Our own libraries
# are the ones next to LIBRARY (or in ../lib for a program); their NEEDED entries are read as well.

cmake_minimum_required(VERSION 3.18)

if(NOT LIBRARY OR NOT EXISTS "${LIBRARY}")
  message(FATAL_ERROR "no library to check: '${LIBRARY}'")
endif()
if(NOT FORBIDDEN)
  message(FATAL_ERROR "no FORBIDDEN pattern")
endif()
find_program(READELF readelf REQUIRED)
get_filename_component(ownDir "${LIBRARY}" DIRECTORY)
get_filename_component(LIBRARY "${LIBRARY}" ABSOLUTE)

set(pending "${LIBRARY}")
set(seen)
while(pending)
  list(POP_FRONT pending current)
  list(APPEND seen "${current}")
  execute_process(COMMAND "${READELF}" --dynamic --wide "${current}"
                  OUTPUT_VARIABLE dynamic ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf failed on ${current}: ${error}")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" entries "${dynamic}")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE ".*\\[([^]]*)\\]" "\\1" needed "${entry}")
    message(STATUS "${current}: needs ${needed}")
    if(needed MATCHES "${FORBIDDEN}")
      message(FATAL_ERROR "${current} needs ${needed}")
    endif()
    foreach(folder "${ownDir}" "${ownDir}/../lib")
      get_filename_component(path "${folder}/${needed}" ABSOLUTE)
      if(EXISTS "${path}" AND NOT path IN_LIST seen AND NOT path IN_LIST pending)
        list(APPEND pending "${path}")
      endif()
    endforeach()
  endforeach()
endwhile()

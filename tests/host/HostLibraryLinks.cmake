# Fails when the PDF host library, or one of our own libraries it loads,
# needs the PKI library or libcurl: the host reads a signature's certificate
# with libcrypto alone and leaves GOST and the network to the handler.
#
#   cmake -DLIBRARY=<path of libzvpdfhost.so> -P HostLibraryLinks.cmake
#
# Reads the NEEDED entries with readelf, which unlike ldd runs nothing and
# does not depend on how the loader resolves the names. Our own libraries
# are the ones next to LIBRARY; their NEEDED entries are read as well.

cmake_minimum_required(VERSION 3.18)

if(NOT LIBRARY OR NOT EXISTS "${LIBRARY}")
  message(FATAL_ERROR "no library to check: '${LIBRARY}'")
endif()
find_program(READELF readelf REQUIRED)
get_filename_component(ownDir "${LIBRARY}" DIRECTORY)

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
    if(needed MATCHES "^lib(zvpki|curl)")
      message(FATAL_ERROR "${current} needs ${needed}")
    endif()
    set(path "${ownDir}/${needed}")
    if(EXISTS "${path}" AND NOT path IN_LIST seen AND NOT path IN_LIST pending)
      list(APPEND pending "${path}")
    endif()
  endforeach()
endwhile()

# Warnings as errors on our own code only.
function(zv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wshadow -Wnon-virtual-dtor
                                           -Wno-error=deprecated-declarations)
  # GCC 12 at -O3 reports overreads and overlapping copies inside the
  # standard library's string and vector code that cannot happen (GCC bugs
  # 105329, 105651): shown in Release builds, not fatal there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE
      "$<$<CONFIG:Release,MinSizeRel>:-Wno-error=restrict;-Wno-error=stringop-overread;-Wno-error=stringop-overflow>")
  endif()
endfunction()

# zv_library(NAME <name> [SHARED|STATIC] SOURCES ... LIBS ...)
# For a shared library the sources build an OBJECT library <name>_obj that
# feeds both the library and the unit tests, so tests reach internals
# without exporting them.
function(zv_library name)
  cmake_parse_arguments(ARG "SHARED;STATIC" "OUTPUT_NAME" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name}_obj OBJECT ${ARG_SOURCES})
  zv_warnings(${name}_obj)
  target_include_directories(${name}_obj PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name}_obj PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
  if(ARG_STATIC)
    add_library(${name} STATIC)
  else()
    add_library(${name} SHARED)
  endif()
  target_link_libraries(${name} PUBLIC ${name}_obj ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  if(NOT ARG_STATIC)
    install(TARGETS ${name} LIBRARY DESTINATION ${ZV_LIBDIR})
  endif()
endfunction()

function(zv_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  zv_warnings(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

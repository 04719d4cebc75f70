# Run by `cmake --install`: writes the installation record into the machine
# hive with the installed zvpdf-install-record (which runs the installed
# zvreg), as root, for an install into its final place. The record's keys
# and values are described in that script (packaging/install-record.sh.in).
#
# A staged install (DESTDIR) leaves the record to the package's own scripts;
# a user without root rights cannot write the machine hive.

if(NOT "$ENV{DESTDIR}" STREQUAL "")
  message(STATUS "Installation record not written: staged install into DESTDIR=$ENV{DESTDIR}")
  return()
endif()

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
  message(STATUS "Installation record not written: run the install as root to register Zarvena PDF")
  return()
endif()

get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
message(STATUS "Writing the installation record of Zarvena PDF into the machine hive")
execute_process(COMMAND "${prefix}/${ZV_LIBDIR}/zvpdf-install-record"
                RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Writing the installation record failed: ${error}")
endif()

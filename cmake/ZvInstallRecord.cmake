# Run by `cmake --install`: writes the installation record into the machine
# hive with the installed zvreg, as root, for an install into its final place.
#
#   Software\Zarvena\PDF\Installer\<product code>  <component code> = key file
#                                                  Version = the product's version
#   Software\Zarvena\PDF                           UseAsDefaultHandler = 1
#                                                  InstallDate = "%Y.%m.%d %H:%M:%S" (local time)
#
# A staged install (DESTDIR) leaves the record to the package's own scripts;
# a user without root rights cannot write the machine hive.

set(product "{FEB8699B-98F0-4520-8253-95CD621B99BC}")
set(core_component "{CFB821F3-C090-4fb8-8296-31BD60A2306E}")
set(ui_component "{1DF8900B-DAF0-4164-86A6-AC0593CBC966}")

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
set(zvreg "${prefix}/bin/zvreg")
set(libdir "${prefix}/${ZV_LIBDIR}")
set(product_key "Software\\Zarvena\\PDF")
set(record_key "${product_key}\\Installer\\${product}")
string(TIMESTAMP install_date "%Y.%m.%d %H:%M:%S")

function(zv_record key name type data)
  execute_process(COMMAND "${zvreg}" --machine set "${key}" "${name}" ${type} "${data}"
                  RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Writing the installation record failed (${name}): ${error}")
  endif()
endfunction()

message(STATUS "Writing the installation record of Zarvena PDF into the machine hive")
zv_record("${record_key}" "${core_component}" sz "${libdir}/libzvpdfcore.so")
zv_record("${record_key}" "${ui_component}" sz "${libdir}/libzvpdfui.so")
zv_record("${record_key}" Version sz "${ZV_VERSION}")
zv_record("${product_key}" UseAsDefaultHandler dword 1)
zv_record("${product_key}" InstallDate sz "${install_date}")

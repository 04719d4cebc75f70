# The Debian package zarvena-pdf (`cpack -G DEB` in the build folder), its
# manual pages and documents.
#
#   usr/bin/                         the programs
#   usr/lib/zarvena/                 the libraries, plug_ins/, zvpdf-install-record
#   usr/lib/zarvena/tools/           the test PKI and local services, to try the
#                                    product without a real authority
#   usr/share/zarvena/demo/          the demo logo
#   usr/share/zarvena/templates/     the stamp templates
#   usr/share/man/man1/              the manual pages (from man/*.scd)
#   usr/share/doc/zarvena-pdf/       copyright, changelog, the user guide
#
# postinst writes the installation record into /etc/zarvena/machine.db with
# the installed zvpdf-install-record; postrm purge removes that hive.

# Installing and packaging take the tree as built (build first, as the README
# says): the package test runs cpack beside other tests, which must not see
# the tree rebuilt under them.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

find_program(ZV_SCDOC scdoc REQUIRED)
find_program(ZV_GZIP gzip REQUIRED)

set(ZV_PACKAGE_NAME zarvena-pdf)
set(ZV_PACKAGE_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/${ZV_PACKAGE_NAME}")
set(ZV_PACKAGE_PREFIX /usr)
set(ZV_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")

# Manual pages: scdoc source to roff, compressed as Debian wants them.
set(ZV_MAN_PAGES zvpdfutil zvpdfstore zvreg zvpdfhost zvpdfbroker zvpdfwizard zvpdfviewer)
set(ZV_MAN_DIR "${CMAKE_BINARY_DIR}/man")
set(man_outputs)
foreach(page IN LISTS ZV_MAN_PAGES)
  set(source "${PROJECT_SOURCE_DIR}/man/${page}.1.scd")
  set(roff "${ZV_MAN_DIR}/${page}.1")
  add_custom_command(
    OUTPUT "${roff}" "${roff}.gz"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${ZV_MAN_DIR}"
    COMMAND ${ZV_SCDOC} < "${source}" > "${roff}"
    COMMAND ${ZV_GZIP} -9nf -k "${roff}"
    DEPENDS "${source}"
    COMMENT "Manual page ${page}(1)"
    VERBATIM)
  list(APPEND man_outputs "${roff}" "${roff}.gz")
  install(FILES "${roff}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endforeach()
add_custom_target(man ALL DEPENDS ${man_outputs})

# Documents: copyright and a Debian changelog (a native package's
# changelog.gz), the user guide.
configure_file("${ZV_PACKAGING_DIR}/changelog.in" "${CMAKE_BINARY_DIR}/packaging/changelog" @ONLY)
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
  COMMAND ${ZV_GZIP} -9nf -k "${CMAKE_BINARY_DIR}/packaging/changelog"
  DEPENDS "${CMAKE_BINARY_DIR}/packaging/changelog"
  VERBATIM)
add_custom_target(package_docs ALL DEPENDS "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
install(FILES
  "${ZV_PACKAGING_DIR}/copyright"
  "${CMAKE_BINARY_DIR}/packaging/changelog.gz"
  "${PROJECT_SOURCE_DIR}/docs/user-guide.md"
  "${PROJECT_SOURCE_DIR}/docs/user-guide.ru.md"
  DESTINATION "${ZV_PACKAGE_DOCDIR}")

# The demo logo, for the statutory stamp's --logo.
install(FILES "${PROJECT_SOURCE_DIR}/share/demo/logo.jpg" DESTINATION "${CMAKE_INSTALL_DATADIR}/zarvena/demo")

# The stamp templates; the build tree gets the same share/zarvena/ beside
# its lib/, where the host looks when ZVPDF_INSTALL_DIR names that lib/.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/share/templates/" DESTINATION "${CMAKE_INSTALL_DATADIR}/zarvena/templates"
        FILES_MATCHING PATTERN "*.json")
file(GLOB ZV_TEMPLATE_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/share/templates/*.json")
set(template_outputs)
foreach(file IN LISTS ZV_TEMPLATE_FILES ITEMS "${PROJECT_SOURCE_DIR}/share/demo/logo.jpg")
  get_filename_component(leaf "${file}" NAME)
  if(leaf STREQUAL "logo.jpg")
    set(out "${CMAKE_BINARY_DIR}/share/zarvena/demo/${leaf}")
  else()
    set(out "${CMAKE_BINARY_DIR}/share/zarvena/templates/${leaf}")
  endif()
  add_custom_command(OUTPUT "${out}" COMMAND ${CMAKE_COMMAND} -E copy "${file}" "${out}" DEPENDS "${file}" VERBATIM)
  list(APPEND template_outputs "${out}")
endforeach()
add_custom_target(stamp_templates ALL DEPENDS ${template_outputs})

# Maintainer scripts, with the package's own library folder.
set(ZV_PACKAGE_LIBDIR "${ZV_PACKAGE_PREFIX}/${ZV_LIBDIR}")
configure_file("${ZV_PACKAGING_DIR}/postinst.in" "${CMAKE_BINARY_DIR}/packaging/postinst" @ONLY)
configure_file("${ZV_PACKAGING_DIR}/postrm" "${CMAKE_BINARY_DIR}/packaging/postrm" COPYONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZV_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zarvena")
set(CPACK_PACKAGE_CONTACT "Zarvena PDF developers <pdf@zarvena.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "GOST electronic signatures for PDF documents")
set(CPACK_PACKAGE_DESCRIPTION
    "Zarvena PDF adds detached CAdES-BES, CAdES-T and CAdES-X Long Type 1
signatures with the Russian GOST algorithms (GOST R 34.10-2001 and
34.10-2012) to PDF documents and verifies them, with time stamps from an
RFC 3161 service and revocation data from OCSP and CRLs.
.
It provides the batch tool zvpdfutil, the batch wizard zvpdfwizard, the
viewer zvpdfviewer, the certificate store tool zvpdfstore (with certificate
requests for a new key), the settings tool zvreg, the PDF host with its
signature plug-in, and a test PKI with local services to try it out.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${ZV_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zarvena.example/pdf")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so not found by dpkg-shlibdeps: the GOST engine and the
# fonts the stamps are drawn with.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libengine-gost-openssl, fonts-dejavu-core, fonts-liberation2")
# The test PKI scripts of usr/lib/zarvena/tools need the openssl command line.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openssl")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_BINARY_DIR}/packaging/postinst;${CMAKE_BINARY_DIR}/packaging/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

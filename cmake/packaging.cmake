# Install rules and packages: a Debian package on Linux, a zip on Windows.
set(ADAPTER_CHECK_MAINTAINER "adapter_check developers <maintainers@adapter-check.org>"
    CACHE STRING "The maintainer named in the packages")
set(ADAPTER_CHECK_RELEASE_DATE "2026-12-18")
set(ADAPTER_CHECK_CHANGELOG_DATE "Fri, 18 Dec 2026 12:00:00 +0000")

if(WIN32)
  install(TARGETS adapter_check RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "adapter_check-${PROJECT_VERSION}-windows-x86_64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  include(GNUInstallDirs)
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/adapter-check)
  string(REPLACE ";" ", " ADAPTER_CHECK_MAN_DATABASES "${ADAPTER_CHECK_PCI_IDS_PATHS}")
  set(ADAPTER_CHECK_DATE ${ADAPTER_CHECK_RELEASE_DATE})
  configure_file(man/adapter_check.1.in adapter_check.1 @ONLY)
  configure_file(packaging/changelog.in changelog @ONLY)
  # Debian wants both compressed, reproducibly.
  foreach(file adapter_check.1 changelog)
    add_custom_command(OUTPUT ${file}.gz
      COMMAND gzip -9nc ${file} > ${file}.gz
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${file} VERBATIM)
  endforeach()
  add_custom_target(compressed_docs ALL DEPENDS adapter_check.1.gz changelog.gz)

  install(TARGETS adapter_check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/adapter_check.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${doc_dir})

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME adapter-check)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "pci.ids")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_NAME adapter_check)
set(CPACK_PACKAGE_VENDOR "The adapter_check developers")
set(CPACK_PACKAGE_CONTACT "${ADAPTER_CHECK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tell whether a blacklisted PCI network adapter is present")
set(CPACK_PACKAGE_DESCRIPTION
  "adapter_check examines every network adapter present on the PCI bus and\ncompares its device description with a built-in list of blacklisted models.\nIt writes a single digit, 1 when none is blacklisted and the scan completed,\n0 otherwise, and exits with the same value, for scripts that act on it.")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)

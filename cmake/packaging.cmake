# Install rules and packages: a Debian package and a tarball on Linux, a zip on
# Windows. Two builds of the same commit give the same bytes.
set(ADAPTER_CHECK_MAINTAINER "adapter_check developers <maintainers@adapter-check.org>"
    CACHE STRING "The maintainer named in the packages")
set(ADAPTER_CHECK_RELEASE_DATE "2026-12-18")
set(ADAPTER_CHECK_CHANGELOG_DATE "Fri, 18 Dec 2026 12:00:00 +0000")

# Every time stamp in a package is the last commit's time, or without git the
# release date above, whatever the clock or time zone of the build.
set(ADAPTER_CHECK_SOURCE_DATE_EPOCH 1797595200)
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE commit_time
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_status)
  if(git_status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(ADAPTER_CHECK_SOURCE_DATE_EPOCH ${commit_time})
  endif()
endif()
# Whatever the umask, the packages' folders and files get the same modes.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/normalize_modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/normalize_packages.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_per_generator.cmake)
configure_file(${PROJECT_SOURCE_DIR}/cmake/cpack_per_generator.cmake.in
               ${CPACK_PROJECT_CONFIG_FILE} @ONLY)

if(WIN32)
  install(TARGETS adapter_check RUNTIME DESTINATION . COMPONENT program)
  install(FILES README.md LICENSE DESTINATION . COMPONENT program)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "adapter_check-${PROJECT_VERSION}-windows-x86_64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

  # The MSI, built with wixl (Debian packages wixl, msitools) from the stripped
  # program: `cmake --build --preset windows-msi`.
  find_program(WIXL wixl)
  find_program(MINGW_STRIP NAMES x86_64-w64-mingw32-strip strip)
  if(WIXL)
    set(MSI_UPGRADE_CODE 7B0F4F6C-2A4E-4C8B-9E4B-3B7E5C1D2A90)
    string(UUID MSI_PRODUCT_CODE NAMESPACE ${MSI_UPGRADE_CODE} NAME "product ${PROJECT_VERSION}" TYPE SHA1 UPPER)
    string(UUID MSI_PACKAGE_CODE NAMESPACE ${MSI_UPGRADE_CODE} NAME "package ${PROJECT_VERSION}" TYPE SHA1 UPPER)
    string(UUID MSI_COMPONENT_CODE NAMESPACE ${MSI_UPGRADE_CODE} NAME "component adapter_check.exe" TYPE SHA1 UPPER)
    set(MSI_EXE ${PROJECT_BINARY_DIR}/msi/adapter_check.exe)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/adapter_check.wxs.in
                   ${PROJECT_BINARY_DIR}/msi/adapter_check.wxs @ONLY)
    set(msi ${PROJECT_BINARY_DIR}/adapter_check-${PROJECT_VERSION}-windows-x86_64.msi)
    add_custom_command(OUTPUT ${msi}
      COMMAND ${MINGW_STRIP} -o ${MSI_EXE} $<TARGET_FILE:adapter_check>
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${ADAPTER_CHECK_SOURCE_DATE_EPOCH} TZ=UTC
              ${WIXL} --arch x64 -o ${msi} ${PROJECT_BINARY_DIR}/msi/adapter_check.wxs
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/msi
      DEPENDS adapter_check ${PROJECT_BINARY_DIR}/msi/adapter_check.wxs VERBATIM)
    add_custom_target(msi DEPENDS ${msi})
  endif()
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

  # The program and its manual page go into both packages; the Debian package
  # adds its copyright and changelog, the tarball the README and the licence.
  install(TARGETS adapter_check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/adapter_check.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
  install(FILES packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION ${doc_dir} COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME adapter-check COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES README.md LICENSE DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)

  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_DEBIAN_PACKAGE_NAME adapter-check)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The program is static: it needs the database and nothing else.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "pci.ids")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  set(CPACK_PACKAGE_FILE_NAME "adapter_check-${PROJECT_VERSION}-linux-x86_64")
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

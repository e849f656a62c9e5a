# Install rules and packages: a Debian package, an RPM package and a tarball on
# Linux, a zip and an MSI on Windows. Two builds of the same commit with the
# same tools give the same bytes.
set(ADAPTER_CHECK_MAINTAINER "adapter_check developers <maintainers@adapter-check.org>"
    CACHE STRING "The maintainer named in the packages")
set(ADAPTER_CHECK_RELEASE_DATE "2026-12-18")
set(ADAPTER_CHECK_CHANGELOG_DATE "Fri, 18 Dec 2026 12:00:00 +0000")
set(ADAPTER_CHECK_RPM_CHANGELOG_DATE "Fri Dec 18 2026")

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
  # What the zip and the MSI hold: this build's program, stripped with the
  # source date as its link time, or a file made from that one (a release
  # signs the stripped program first).
  set(ADAPTER_CHECK_WINDOWS_EXE "" CACHE FILEPATH
      "The program for the zip and the MSI, stripped and signed; empty: this build's, stripped")
  set(stripped_exe $<TARGET_FILE:adapter_check>)
  if(MINGW)
    find_program(MINGW_STRIP NAMES x86_64-w64-mingw32-strip strip REQUIRED)
    set(stripped_exe ${PROJECT_BINARY_DIR}/stripped/adapter_check.exe)
    add_custom_command(OUTPUT ${stripped_exe}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/stripped
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${ADAPTER_CHECK_SOURCE_DATE_EPOCH}
              ${MINGW_STRIP} -o ${stripped_exe} $<TARGET_FILE:adapter_check>
      DEPENDS adapter_check VERBATIM)
  endif()
  add_custom_target(stripped_exe ALL DEPENDS ${stripped_exe})
  if(ADAPTER_CHECK_WINDOWS_EXE)
    set(windows_exe ${ADAPTER_CHECK_WINDOWS_EXE})
  else()
    set(windows_exe ${stripped_exe})
  endif()
  # And its examples: these, or a folder named examples whose PowerShell
  # scripts a release signs.
  set(ADAPTER_CHECK_WINDOWS_EXAMPLES "" CACHE PATH "The examples for the zip, their scripts signed; empty: these")
  set(windows_examples ${PROJECT_SOURCE_DIR}/examples)
  if(ADAPTER_CHECK_WINDOWS_EXAMPLES)
    set(windows_examples ${ADAPTER_CHECK_WINDOWS_EXAMPLES})
  endif()
  install(PROGRAMS ${windows_exe} DESTINATION . RENAME adapter_check.exe COMPONENT program)
  install(FILES README.md LICENSE DESTINATION . COMPONENT program)
  install(DIRECTORY ${windows_examples} DESTINATION . COMPONENT program)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "adapter_check-${PROJECT_VERSION}-windows-x86_64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

  # The MSI, built with wixl (Debian packages wixl, msitools, faketime) from
  # the same program: `cmake --build --preset windows-msi`.
  find_program(WIXL wixl)
  find_program(MSIBUILD msibuild)
  find_program(FAKETIME faketime)
  if(WIXL AND MSIBUILD AND FAKETIME)
    set(MSI_UPGRADE_CODE 7B0F4F6C-2A4E-4C8B-9E4B-3B7E5C1D2A90)
    string(UUID MSI_PRODUCT_CODE NAMESPACE ${MSI_UPGRADE_CODE} NAME "product ${PROJECT_VERSION}" TYPE SHA1 UPPER)
    string(UUID MSI_COMPONENT_CODE NAMESPACE ${MSI_UPGRADE_CODE} NAME "component adapter_check.exe" TYPE SHA1 UPPER)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/adapter_check.wxs.in
                   ${PROJECT_BINARY_DIR}/msi/adapter_check.wxs @ONLY)
    set(msi ${PROJECT_BINARY_DIR}/adapter_check-${PROJECT_VERSION}-windows-x86_64.msi)
    add_custom_command(OUTPUT ${msi}
      COMMAND ${CMAKE_COMMAND} -E copy ${windows_exe} adapter_check.exe
      COMMAND ${CMAKE_COMMAND} -DWIXL=${WIXL} -DMSIBUILD=${MSIBUILD} -DFAKETIME=${FAKETIME}
              -DEPOCH=${ADAPTER_CHECK_SOURCE_DATE_EPOCH} -DVERSION=${PROJECT_VERSION}
              -DNAMESPACE=${MSI_UPGRADE_CODE} -DWXS=adapter_check.wxs -DEXE=adapter_check.exe -DMSI=${msi}
              -P ${PROJECT_SOURCE_DIR}/cmake/make_msi.cmake
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/msi
      DEPENDS ${windows_exe} stripped_exe ${PROJECT_BINARY_DIR}/msi/adapter_check.wxs
              ${PROJECT_SOURCE_DIR}/cmake/make_msi.cmake
      VERBATIM)
    add_custom_target(msi DEPENDS ${msi})
  endif()
else()
  # The machine the program is for, as each kind of package names it.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    set(deb_architecture arm64)
    set(machine aarch64)
  else()
    set(deb_architecture amd64)
    set(machine x86_64)
  endif()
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
  install(DIRECTORY examples DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
  install(DIRECTORY examples DESTINATION ${doc_dir} COMPONENT docs EXCLUDE_FROM_ALL)
  install(FILES LICENSE DESTINATION ${doc_dir} COMPONENT rpm EXCLUDE_FROM_ALL)

  set(CPACK_GENERATOR DEB RPM TGZ)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_RPM_COMPONENT_INSTALL ON)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_DEBIAN_PACKAGE_NAME adapter-check)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The program is static: it needs the database and nothing else.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "pci.ids")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_architecture})
  set(CPACK_PACKAGE_FILE_NAME "adapter_check-${PROJECT_VERSION}-linux-${machine}")

  # Fedora, RHEL and SUSE: the same static program; the database is hwdata.
  set(CPACK_RPM_PACKAGE_NAME adapter_check)
  set(CPACK_RPM_FILE_NAME "adapter_check-${PROJECT_VERSION}-1.${machine}.rpm")
  set(CPACK_RPM_PACKAGE_RELEASE 1)
  set(CPACK_RPM_PACKAGE_ARCHITECTURE ${machine})
  set(CPACK_RPM_PACKAGE_LICENSE MIT)
  set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
  set(CPACK_RPM_PACKAGE_REQUIRES hwdata)
  set(CPACK_RPM_PACKAGE_AUTOREQPROV OFF)
  set(CPACK_RPM_PACKAGE_SUMMARY "Tell whether a blacklisted PCI network adapter is present")
  set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1)
  configure_file(packaging/rpm-changelog.in rpm-changelog @ONLY)
  set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog)
  # Two builds give the same bytes: the build host and time come from the
  # source, file times are clamped to it, and nothing is added after install.
  set(CPACK_RPM_SPEC_MORE_DEFINE "%define _buildhost reproducible
%define packager ${ADAPTER_CHECK_MAINTAINER}
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _build_id_links none
%define debug_package %{nil}
%define __spec_install_post %{nil}
%define __os_install_post %{nil}")
endif()

set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_NAME adapter_check)
set(CPACK_PACKAGE_VENDOR "The adapter_check developers")
set(CPACK_PACKAGE_CONTACT "${ADAPTER_CHECK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tell whether a blacklisted PCI network adapter is present")
set(CPACK_PACKAGE_DESCRIPTION
  "adapter_check examines every network adapter present on the PCI bus and\ncompares its device description and PCI IDs with a built-in list of\nblacklisted models. It writes a single digit, 1 when none is blacklisted\nand the scan completed, 0 otherwise, and exits with the same value, for\nscripts that act on it.")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
file(WRITE ${PROJECT_BINARY_DIR}/description.txt "${CPACK_PACKAGE_DESCRIPTION}\n")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${PROJECT_BINARY_DIR}/description.txt)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)

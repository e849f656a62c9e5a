# Run by cpack on the packages it made.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/normalize_deb.sh ${package}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

# Installs WINTEXT_BUNDLED_LIBRARY into PREFIX/WINTEXT_BUNDLED_LIBRARY_DIR as one real file named by
# its SONAME. Run by `cmake --install` (packaging/install.cmake sets the variables).

file(REAL_PATH "${WINTEXT_BUNDLED_LIBRARY}" library)
execute_process(COMMAND "${WINTEXT_OBJDUMP}" -p "${library}" OUTPUT_VARIABLE headers
                COMMAND_ERROR_IS_FATAL ANY)
if(NOT headers MATCHES "\n *SONAME +([^\n ]+)")
  message(FATAL_ERROR "${library} has no SONAME")
endif()
file(INSTALL "${library}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${WINTEXT_BUNDLED_LIBRARY_DIR}"
     RENAME "${CMAKE_MATCH_1}")

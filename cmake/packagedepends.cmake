# Read by cpack before it makes the Debian package (CPACK_PROJECT_CONFIG_FILE): the Depends line,
# from dpkg-shlibdeps over the built programs, the mesh library and xmesh. CPack's own scan
# (CPACK_DEBIAN_PACKAGE_SHLIBDEPS) would also add ldconfig calls for libMatrix.so, which is
# private to the programs' folder and never in the linker's cache.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(work ${CPACK_DEMO3D_BUILD_DIR}/shlibdeps)
  file(REMOVE_RECURSE ${work})
  file(WRITE ${work}/debian/control "") # dpkg-shlibdeps reads it, and wants nothing in it
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C dpkg-shlibdeps -O
                          ${CPACK_DEMO3D_BINARIES}
                  WORKING_DIRECTORY ${work} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT output MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps failed (${status}): ${errors}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
endif()

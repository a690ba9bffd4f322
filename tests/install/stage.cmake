# cmake -DBUILD=DIR -DSTAGE=DIR -DCPACK=EXE -P stage.cmake
# STAGE/root: `cmake --install` with DESTDIR=STAGE/root and the prefix /opt/demo3d;
# STAGE/package: the Debian package cpack makes from the same build.
file(REMOVE_RECURSE ${STAGE})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE}/root
          ${CMAKE_COMMAND} --install ${BUILD} --prefix /opt/demo3d
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} failed (${status})")
endif()
execute_process(
  COMMAND ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${STAGE}/package
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack -G DEB failed (${status}):\n${output}")
endif()

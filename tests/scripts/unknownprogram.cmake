# cmake -DSCRIPT=demo.sh -DWORK=DIR -P unknownprogram.cmake
# The build folder is WORK/build: it must still be missing afterwards.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DEMO3D_BUILD_DIR=${WORK}/build bash ${SCRIPT} nosuch
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "demo.sh nosuch ended with ${status}, not 2:\n${output}${errors}")
endif()
foreach(program flattri litscene cubewalk tigerroom spintri walkwin tigerview)
  if(NOT errors MATCHES " ${program}( |\n)")
    message(FATAL_ERROR "demo.sh nosuch does not name ${program}:\n${errors}")
  endif()
endforeach()
if(NOT errors MATCHES "'nosuch'")
  message(FATAL_ERROR "demo.sh nosuch does not name what it was asked for:\n${errors}")
endif()
if(EXISTS ${WORK}/build)
  message(FATAL_ERROR "demo.sh nosuch configured a build")
endif()

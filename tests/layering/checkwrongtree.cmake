# The layer check on a small tree with known faults: it must fail and name each file with its
# wrong include (or its folder without a row), and nothing that is allowed. Run as:
#   cmake -DCHECKER=checklayers.cmake -DTREE=wrongtree -P checkwrongtree.cmake
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${TREE} -DPARTIAL=ON -P ${CHECKER}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(faults "")
if(status EQUAL 0)
  list(APPEND faults "the check passed a tree with wrong includes")
endif()
set(expected
  "platform/codecs/decode.cpp: #include \"platform/host/host.h\""
  "common/math/angle.h: #include \"programs/one/one.h\""
  "programs/one/one.cpp: #include \"platform/raster/raster.h\""
  "programs/one/one.cpp: #include \"programs/two/two.h\""
  "platform/forms/forms.cpp: #include \"platform/host/hoststate.h\""
  "loose/loose.cpp: its folder has no row in the table")
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    list(APPEND faults "not named: ${line}")
  endif()
endforeach()
set(allowed
  "platform/codecs/decode.cpp: #include \"platform/codecs/decode.h\""
  "platform/host/host.cpp:"
  "platform/forms/forms.cpp: #include \"platform/host/host.h\""
  "programs/one/one.cpp: #include \"common/math/angle.h\""
  "programs/one/one.cpp: #include \"platform/direct3d/d3d.h\""
  "programs/one/one.cpp: #include \"programs/one/one.h\"")
foreach(line IN LISTS allowed)
  string(FIND "${output}" "${line}" at)
  if(NOT at EQUAL -1)
    list(APPEND faults "named although allowed: ${line}")
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${text}\nthe check said:\n${output}")
endif()

# The READMEs' tables made from the table of programs: README.md's table of programs and the keys
# table of each programs/NAME/README.md, each between its two marker lines.
#   cmake -DSOURCE=TREE -P cmake/readmetables.cmake             writes the tables that differ
#   cmake -DSOURCE=TREE -DCHECK=ON -P cmake/readmetables.cmake  fails naming each that differs
# The build's target demo3d_readmes runs the first.
include(${CMAKE_CURRENT_LIST_DIR}/programs.cmake)

set(demo3d_programs_begin "<!-- programs: generated from programs/*/program.cmake -->")
set(demo3d_programs_end "<!-- /programs -->")
set(demo3d_keys_begin "<!-- keys: generated from program.cmake -->")
set(demo3d_keys_end "<!-- /keys -->")

# out = README.md's table of programs.
function(demo3d_programs_table out)
  set(text "| program | window | what it shows | keys | picture |\n|---|---|---|---|---|\n")
  foreach(name IN LISTS DEMO3D_PROGRAMS)
    demo3d_program(${name} WINDOW window)
    demo3d_program(${name} SHOWS shows)
    demo3d_program(${name} KEYS_BRIEF brief)
    set(picture "<img src=\"docs/gallery/${name}.png\" width=\"240\" alt=\"${name}\">")
    string(APPEND text "| `${name}` | ${window} | ${shows} | ${brief} | ${picture} |\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# out = a program's keys table.
function(demo3d_keys_table name out)
  demo3d_program_keys(${name} "| @KEY@ | @DOES@ |\n" "" rows)
  set(${out} "| key | does |\n|---|---|\n${rows}" PARENT_SCOPE)
endfunction()

# Puts table between the lines begin and end of file (a blank line either side of it), or with
# CHECK says whether it is there already. stale_out is ON when the file held something else.
function(demo3d_put_table file begin end table stale_out)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing")
  endif()
  file(READ ${file} text)
  string(FIND "${text}" "${begin}\n" first)
  string(FIND "${text}" "${begin}\n" again REVERSE)
  string(FIND "${text}" "\n${end}\n" last)
  if(first EQUAL -1 OR last EQUAL -1 OR NOT first EQUAL again OR last LESS first)
    message(FATAL_ERROR "${file}: needs one line '${begin}', then one line '${end}'")
  endif()
  string(LENGTH "${begin}\n" skip)
  math(EXPR inside "${first} + ${skip}")
  math(EXPR length "${last} + 1 - ${inside}")
  string(SUBSTRING "${text}" 0 ${inside} head)
  string(SUBSTRING "${text}" ${inside} ${length} held)
  math(EXPR tail_at "${last} + 1")
  string(SUBSTRING "${text}" ${tail_at} -1 tail)
  set(wanted "\n${table}\n")
  if(held STREQUAL wanted)
    set(${stale_out} OFF PARENT_SCOPE)
    return()
  endif()
  set(${stale_out} ON PARENT_SCOPE)
  if(NOT CHECK)
    file(WRITE ${file} "${head}${wanted}${tail}")
    message(STATUS "wrote the table of ${file}")
  endif()
endfunction()

if(NOT SOURCE)
  message(FATAL_ERROR "usage: cmake -DSOURCE=TREE [-DCHECK=ON] -P cmake/readmetables.cmake")
endif()
demo3d_read_programs(${SOURCE})
set(stale "")
demo3d_programs_table(table)
demo3d_put_table(${SOURCE}/README.md "${demo3d_programs_begin}" "${demo3d_programs_end}"
                 "${table}" differs)
if(differs)
  list(APPEND stale README.md)
endif()
foreach(name IN LISTS DEMO3D_PROGRAMS)
  demo3d_keys_table(${name} table)
  demo3d_put_table(${SOURCE}/programs/${name}/README.md "${demo3d_keys_begin}"
                   "${demo3d_keys_end}" "${table}" differs)
  if(differs)
    list(APPEND stale programs/${name}/README.md)
  endif()
endforeach()
if(CHECK AND stale)
  list(JOIN stale ", " stale)
  message(FATAL_ERROR "the table of programs differs from what ${stale} show; write them again "
                      "with: cmake --build BUILD --target demo3d_readmes")
endif()

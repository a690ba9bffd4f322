# cmake -DSOURCE=TREE -DWORK=DIR -P tablecases.cmake
# Each case is a small tree of one program (spintri's row and READMEs, changed one way) read by
# cmake/programs.cmake or checked by cmake/readmetables.cmake: the good tree passes, every broken
# one fails with a message that names the file and what is wrong with it.
set(row ${SOURCE}/programs/spintri/program.cmake)
file(READ ${row} good_row)
file(READ ${SOURCE}/programs/spintri/README.md good_keys)
set(good_readme "intro\n\n<!-- programs: generated from programs/*/program.cmake -->\n\n| program | window | what it shows | keys | picture |\n|---|---|---|---|---|\n| `spintri` | resizable window | a triangle turning over the lake | any key ends | <img src=\"docs/gallery/spintri.png\" width=\"240\" alt=\"spintri\"> |\n\n<!-- /programs -->\n\nmore\n")

# run_case(NAME SCRIPT EXPECTED ROW README KEYS): EXPECTED is "" for success, else a regular
# expression the error must match.
function(run_case name script expected row readme keys)
  set(tree ${WORK}/${name})
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/programs/spintri/program.cmake "${row}")
  file(WRITE ${tree}/programs/spintri/README.md "${keys}")
  file(WRITE ${tree}/README.md "${readme}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${tree} -DCHECK=ON -DTABLE=${tree}/table.tsv
                          -P ${SOURCE}/cmake/${script}
                  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_VARIABLE output)
  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      message(SEND_ERROR "${name}: failed:\n${output}${errors}")
    endif()
  elseif(status EQUAL 0)
    message(SEND_ERROR "${name}: passed, but should have failed with '${expected}'")
  else()
    string(REGEX REPLACE "[ \n]+" " " errors "${errors}") # cmake wraps its messages
    if(NOT errors MATCHES "${expected}")
      message(SEND_ERROR "${name}: failed with\n${errors}\nnot '${expected}'")
    endif()
  endif()
endfunction()

# A field of the good row set to value.
function(row_with field value out)
  string(REGEX REPLACE "set\\(PROGRAM_${field}[ \n][^)]*\\)" "set(PROGRAM_${field} ${value})" text
         "${good_row}")
  if(text STREQUAL good_row)
    message(FATAL_ERROR "spintri's row has no PROGRAM_${field} to change")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

run_case(good readmetables.cmake "" "${good_row}" "${good_readme}" "${good_keys}")
run_case(table programs.cmake "" "${good_row}" "${good_readme}" "${good_keys}")
file(READ ${WORK}/table/table.tsv tsv)
if(NOT tsv STREQUAL "spintri\tresizable window\ta triangle turning over the lake\tany key: ends the program\t50\t\n")
  message(SEND_ERROR "the scripts' table of the good row is\n${tsv}")
endif()

foreach(case IN ITEMS
    "name|NAME|spintr|PROGRAM_NAME is 'spintr', not its folder's name"
    "order|ORDER|first|PROGRAM_ORDER 'first' is not a whole number"
    "window|WINDOW|\"windowed\"|PROGRAM_WINDOW is 'windowed', not full screen or resizable window"
    "shows|SHOWS|\"\"|PROGRAM_SHOWS is missing"
    "picture|GALLERY_PICTURE|0|PROGRAM_GALLERY_PICTURE '0' is not a picture number"
    "oddkeys|KEYS|\"any key\" \"ends\" \"Escape\"|PROGRAM_KEYS holds 3 items, not pairs"
    "bar|KEYS_BRIEF|\"any | key\"|PROGRAM_KEYS_BRIEF holds a bar")
  string(REPLACE "|" ";" parts "${case}")
  list(LENGTH parts count)
  list(GET parts 0 name)
  list(GET parts 1 field)
  math(EXPR last "${count} - 1")
  list(GET parts ${last} expected)
  list(SUBLIST parts 2 -1 value)
  list(REMOVE_AT value -1)
  list(JOIN value "|" value) # the bar case's value holds one
  row_with(${field} "${value}" row)
  run_case(${name} programs.cmake "programs/spintri/program.cmake: ${expected}" "${row}"
           "${good_readme}" "${good_keys}")
endforeach()

# The READMEs: a row that differs from the table, a keys table that does, missing markers.
string(REPLACE "any key ends" "Escape ends" readme "${good_readme}")
run_case(staleprograms readmetables.cmake "differs from what README.md show" "${good_row}"
         "${readme}" "${good_keys}")
string(REPLACE "| any key | ends the program |" "| Escape | ends the program |" keys "${good_keys}")
run_case(stalekeys readmetables.cmake "differs from what programs/spintri/README.md show"
         "${good_row}" "${good_readme}" "${keys}")
string(REPLACE "<!-- /programs -->" "" readme "${good_readme}")
run_case(nomarker readmetables.cmake "README.md: needs one line '<!-- programs: generated"
         "${good_row}" "${readme}" "${good_keys}")

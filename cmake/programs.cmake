# The table of programs: one programs/NAME/program.cmake a program, and nothing else names them.
# Each file sets
#   PROGRAM_NAME             its folder's name
#   PROGRAM_ORDER            a whole number; the table runs in this order (then by name)
#   PROGRAM_WINDOW           "full screen" or "resizable window"
#   PROGRAM_SHOWS            what it shows, in one line starting lower case (the menu entry's
#                            comment, the man page's and the web index's description)
#   PROGRAM_KEYS_BRIEF       the keys in a few words (the README's table)
#   PROGRAM_KEYS             pairs: a key, then what it does (the program's README, its web page)
#   PROGRAM_FILES            the data files it reads from its folder (its man page)
#   PROGRAM_GALLERY_PICTURE  the picture number of its gallery picture, drawn headless
#   PROGRAM_GALLERY_SCRIPT   the script lines before that picture, if any
# Included by the build, which gets DEMO3D_PROGRAMS and the generated table for the tests and
# benchmarks (target demo3d_programtable, header programtable.h). In script mode it writes the
# table for the shell scripts, one program a line with tab-separated fields (see
# demo3d_program_tsv):
#   cmake -DSOURCE=TREE -DTABLE=FILE -P cmake/programs.cmake

# The fields as global properties DEMO3D_PROGRAM_<NAME>_<FIELD>; the names, in order, in
# DEMO3D_PROGRAMS (global property).
set(demo3d_program_fields WINDOW SHOWS KEYS_BRIEF KEYS FILES GALLERY_PICTURE GALLERY_SCRIPT)

function(demo3d_program_fail file text)
  message(FATAL_ERROR "${file}: ${text}")
endfunction()

# Reads one program's file in a scope of its own and checks what a reader of the table relies on.
function(demo3d_read_program file)
  foreach(field IN LISTS demo3d_program_fields ITEMS NAME ORDER)
    unset(PROGRAM_${field})
  endforeach()
  include(${file})
  get_filename_component(folder ${file} DIRECTORY)
  get_filename_component(folder ${folder} NAME)
  if(NOT "${PROGRAM_NAME}" STREQUAL folder)
    demo3d_program_fail(${file} "PROGRAM_NAME is '${PROGRAM_NAME}', not its folder's name")
  endif()
  if(NOT PROGRAM_NAME MATCHES "^[a-z][a-z0-9]*$")
    demo3d_program_fail(${file} "the name '${PROGRAM_NAME}' is not lower-case letters and digits")
  endif()
  if(NOT "${PROGRAM_ORDER}" MATCHES "^[0-9]+$")
    demo3d_program_fail(${file} "PROGRAM_ORDER '${PROGRAM_ORDER}' is not a whole number")
  endif()
  if(NOT "${PROGRAM_WINDOW}" STREQUAL "full screen" AND
     NOT "${PROGRAM_WINDOW}" STREQUAL "resizable window")
    demo3d_program_fail(${file}
                        "PROGRAM_WINDOW is '${PROGRAM_WINDOW}', not full screen or resizable window")
  endif()
  foreach(field IN ITEMS SHOWS KEYS_BRIEF KEYS GALLERY_PICTURE)
    if("${PROGRAM_${field}}" STREQUAL "")
      demo3d_program_fail(${file} "PROGRAM_${field} is missing")
    endif()
  endforeach()
  if(NOT PROGRAM_GALLERY_PICTURE MATCHES "^[1-9][0-9]*$")
    demo3d_program_fail(${file}
                        "PROGRAM_GALLERY_PICTURE '${PROGRAM_GALLERY_PICTURE}' is not a picture number")
  endif()
  list(LENGTH PROGRAM_KEYS count)
  math(EXPR odd "${count} % 2")
  if(odd)
    demo3d_program_fail(${file} "PROGRAM_KEYS holds ${count} items, not pairs of key and what it does")
  endif()
  # A bar would split a Markdown cell, a tab or a line end a line of the scripts' table.
  foreach(field IN LISTS demo3d_program_fields)
    if("${PROGRAM_${field}}" MATCHES "[|\t\n]")
      demo3d_program_fail(${file} "PROGRAM_${field} holds a bar, a tab or a line end")
    endif()
  endforeach()
  foreach(field IN LISTS demo3d_program_fields)
    set_property(GLOBAL PROPERTY DEMO3D_PROGRAM_${PROGRAM_NAME}_${field} "${PROGRAM_${field}}")
  endforeach()
  set_property(GLOBAL PROPERTY DEMO3D_PROGRAM_${PROGRAM_NAME}_ORDER ${PROGRAM_ORDER})
endfunction()

# Reads every programs/*/program.cmake under source; DEMO3D_PROGRAMS lists them in order.
function(demo3d_read_programs source)
  if(CMAKE_SCRIPT_MODE_FILE)
    file(GLOB files ${source}/programs/*/program.cmake)
  else() # a new program's folder configures again
    file(GLOB files CONFIGURE_DEPENDS ${source}/programs/*/program.cmake)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
  endif()
  if(NOT files)
    message(FATAL_ERROR "${source}/programs: no program.cmake in any folder")
  endif()
  set(keys "")
  foreach(file IN LISTS files)
    demo3d_read_program(${file})
    get_filename_component(folder ${file} DIRECTORY)
    get_filename_component(name ${folder} NAME)
    get_property(order GLOBAL PROPERTY DEMO3D_PROGRAM_${name}_ORDER)
    string(LENGTH "${order}" digits)
    string(REPEAT "0" 12 zeros)
    string(SUBSTRING "${zeros}${order}" ${digits} 12 padded) # sorts as a number
    list(APPEND keys "${padded}:${name}")
  endforeach()
  list(SORT keys)
  set(names "")
  foreach(key IN LISTS keys)
    string(REGEX REPLACE "^[0-9]+:" "" name "${key}")
    list(APPEND names ${name})
  endforeach()
  set_property(GLOBAL PROPERTY DEMO3D_PROGRAMS ${names})
  set(DEMO3D_PROGRAMS ${names} PARENT_SCOPE)
  set(DEMO3D_PROGRAM_FILES ${files} PARENT_SCOPE)
endfunction()

# out = field of program name (a list field comes as a list).
function(demo3d_program name field out)
  get_property(value GLOBAL PROPERTY DEMO3D_PROGRAM_${name}_${field})
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# out = what a program shows as a sentence's start: capitalised (the menu entry's comment).
function(demo3d_program_comment name out)
  demo3d_program(${name} SHOWS shows)
  string(SUBSTRING "${shows}" 0 1 initial)
  string(SUBSTRING "${shows}" 1 -1 rest)
  string(TOUPPER "${initial}" initial)
  set(${out} "${initial}${rest}" PARENT_SCOPE)
endfunction()

# out = the program's keys, each pair written as form with @KEY@ and @DOES@ filled in, the pairs
# joined by separator.
function(demo3d_program_keys name form separator out)
  demo3d_program(${name} KEYS keys)
  set(text "")
  list(LENGTH keys count)
  math(EXPR last "${count} - 1")
  foreach(at RANGE 0 ${last} 2)
    math(EXPR next "${at} + 1")
    list(GET keys ${at} key)
    list(GET keys ${next} does)
    if(at GREATER 0)
      string(APPEND text "${separator}")
    endif()
    string(REPLACE "@KEY@" "${key}" pair "${form}")
    string(REPLACE "@DOES@" "${does}" pair "${pair}")
    string(APPEND text "${pair}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# out = the program's keys in one line: "KEY: DOES; KEY: DOES".
function(demo3d_program_keyline name out)
  demo3d_program_keys(${name} "@KEY@: @DOES@" "; " line)
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# out = the shell scripts' line of a program: name, window, what it shows, the key line, the
# gallery picture, and the gallery script's lines joined by ';'.
function(demo3d_program_tsv name out)
  demo3d_program(${name} WINDOW window)
  demo3d_program(${name} SHOWS shows)
  demo3d_program_keyline(${name} keys)
  demo3d_program(${name} GALLERY_PICTURE picture)
  demo3d_program(${name} GALLERY_SCRIPT script)
  set(${out} "${name}\t${window}\t${shows}\t${keys}\t${picture}\t${script}" PARENT_SCOPE)
endfunction()

# A C++ string literal of text.
function(demo3d_cxx_literal text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# Writes dir/programtable.h, the table for the tests and benchmarks (rewritten only when it
# changes, so a configure does not rebuild them).
function(demo3d_write_program_header dir)
  set(rows "")
  foreach(name IN LISTS DEMO3D_PROGRAMS)
    demo3d_program(${name} WINDOW window)
    demo3d_program(${name} SHOWS shows)
    if(window STREQUAL "full screen")
      set(full true)
    else()
      set(full false)
    endif()
    demo3d_cxx_literal("${shows}" shows)
    string(APPEND rows "        {\"${name}\", ${full}, ${shows}},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${dir}/programtable.h @ONLY CONTENT
"// Made by cmake/programs.cmake from programs/*/program.cmake.
#pragma once

#include <string>
#include <vector>

namespace programtable {

struct Program {
    const char* name;
    bool fullScreen;   // else a resizable window
    const char* shows; // what it shows, in one line
};

// Every program, in the table's order.
inline const std::vector<Program>& programs() {
    static const std::vector<Program> table = {
${rows}    };
    return table;
}

inline std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const Program& program : programs())
        out.push_back(program.name);
    return out;
}

} // namespace programtable
")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT SOURCE OR NOT TABLE)
    message(FATAL_ERROR "usage: cmake -DSOURCE=TREE -DTABLE=FILE -P cmake/programs.cmake")
  endif()
  demo3d_read_programs(${SOURCE})
  set(text "")
  foreach(name IN LISTS DEMO3D_PROGRAMS)
    demo3d_program_tsv(${name} line)
    string(APPEND text "${line}\n")
  endforeach()
  file(WRITE ${TABLE} "${text}")
endif()

# Fails, naming each file and include, when a file includes a header its folder may not include,
# or lies in a folder the table below has no row for. Run as:
#   cmake -DROOT=<source root> -P checklayers.cmake
# With -DPARTIAL=ON (a small tree made to show a fault) rows without sources are no fault.
#
# One row a folder: the folder (a trailing /* gives each of its subfolders a row of its own) and
# what its files may include besides their own folder: whole folders, or single headers.
#
# - platform: each layer includes only the layers below it. The readers (settings, profile,
#   script, keys) and the codecs (.bmp, PNG) stand on win32 alone; the window host on them; the
#   Win32 calls of user32 and the forms runtime on the host, whose API is host.h alone (its back
#   ends and the state its files share are its own). The forms runtime and DirectInput name keys
#   from the readers' one key table. GDI and DirectDraw share their pixel
#   copy through platform/convert and never include each other's headers beyond DirectDraw's use
#   of GDI's surface device contexts; DirectDraw and Direct3D see each other only through their
#   interfaces (d3d.h, ddraw.h) and platform/direct3d/factory.h, platform/directdraw/surfaceview.h.
# - common: the programs' shared code, over the platform folders it uses; never a program.
#   common/textures' fuzz target starts a headless host.
# - programs: their own folder, common, and the platform's API headers they call.
# - meshlib and tools: the codecs and the vertex types.
# - tests and bench may include everything.
cmake_minimum_required(VERSION 3.20)

set(programapi
  platform/win32 platform/forms/forms.h platform/user32/user32.h platform/directinput/dinput.h
  platform/directdraw/ddraw.h platform/direct3d/d3d.h platform/direct3d/d3dtypes.h)
string(JOIN " " programapi ${programapi})

set(layers
  "platform/win32:"
  "platform/raster:"
  "platform/convert:platform/raster platform/win32"
  "platform/readers:platform/win32"
  "platform/codecs:platform/win32"
  "platform/host:platform/readers platform/codecs platform/win32"
  "platform/user32:platform/host/host.h platform/win32"
  "platform/forms:platform/host/host.h platform/readers/keys.h platform/win32"
  "platform/directinput:platform/host/host.h platform/readers/keytable.def platform/user32 \
platform/win32"
  "platform/gdi:platform/convert platform/raster platform/codecs platform/win32"
  "platform/directdraw:platform/gdi platform/convert platform/raster platform/host/host.h \
platform/readers platform/win32 platform/direct3d/factory.h platform/direct3d/d3d.h"
  "platform/direct3d:platform/raster platform/host/host.h platform/readers platform/win32 \
platform/directdraw/surfaceview.h platform/directdraw/ddraw.h"
  "common/math:platform/direct3d/d3dtypes.h"
  "common/scene:common/math meshlib/matrixlib.h platform/direct3d/d3dtypes.h platform/win32"
  "common/setup:platform/forms platform/user32 platform/directinput platform/directdraw \
platform/direct3d platform/win32"
  "common/textures:platform/gdi platform/directdraw platform/direct3d platform/win32 \
platform/host/host.h"
  "programs/*:common ${programapi}"
  "meshlib:platform/codecs platform/direct3d/d3dtypes.h platform/win32"
  "tools:platform/codecs platform/direct3d/d3dtypes.h"
  "tests:*"
  "bench:*")

# The rows, one folder each: rowfolders[i] may include rowallowed_i.
set(rowfolders "")
set(index 0)
foreach(layer IN LISTS layers)
  string(FIND "${layer}" ":" colon)
  string(SUBSTRING "${layer}" 0 ${colon} folder)
  math(EXPR after "${colon} + 1")
  string(SUBSTRING "${layer}" ${after} -1 allowed)
  string(REPLACE " " ";" allowed "${allowed}")
  if(folder MATCHES "/\\*$")
    string(REGEX REPLACE "/\\*$" "" parent "${folder}")
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/${parent}/*)
    set(folders "")
    foreach(child IN LISTS children)
      if(IS_DIRECTORY ${ROOT}/${child})
        list(APPEND folders ${child})
      endif()
    endforeach()
  else()
    set(folders ${folder})
  endif()
  foreach(each IN LISTS folders)
    list(APPEND rowfolders ${each})
    set(rowallowed_${index} ${allowed})
    math(EXPR index "${index} + 1")
  endforeach()
endforeach()

# The row of a file: the one whose folder holds it.
function(rowof name result)
  set(found -1)
  set(i 0)
  foreach(folder IN LISTS rowfolders)
    string(FIND "${name}" "${folder}/" at)
    if(at EQUAL 0)
      set(found ${i})
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# Whether header (a path from the root) is one that row may include.
function(mayinclude row header result)
  list(GET rowfolders ${row} own)
  set(ok FALSE)
  foreach(entry IN LISTS rowallowed_${row} own)
    string(FIND "${header}" "${entry}/" at)
    if(entry STREQUAL "*" OR header STREQUAL entry OR at EQUAL 0)
      set(ok TRUE)
    endif()
  endforeach()
  set(${result} ${ok} PARENT_SCOPE)
endfunction()

set(faults "")
# Every source folder of the tree: the top-level folders, leaving out the build trees.
file(GLOB tops LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/*)
set(sources "")
foreach(top IN LISTS tops)
  if(IS_DIRECTORY ${ROOT}/${top} AND NOT top MATCHES "^(build|\\.)")
    file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${top}/*.cpp ${ROOT}/${top}/*.h)
    list(FILTER found EXCLUDE REGEX "/node_modules/")
    list(APPEND sources ${found})
  endif()
endforeach()
if(NOT sources)
  list(APPEND faults "no sources found under ${ROOT}")
endif()

set(index 0)
set(usedrows "")
foreach(name IN LISTS sources)
  rowof(${name} row)
  if(row EQUAL -1)
    list(APPEND faults "${name}: its folder has no row in the table")
    continue()
  endif()
  list(APPEND usedrows ${row})
  file(STRINGS ${ROOT}/${name} includes REGEX "^#include \"[^\"/]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    mayinclude(${row} ${header} ok)
    if(NOT ok)
      list(APPEND faults "${name}: ${line}")
    endif()
  endforeach()
endforeach()

# A row whose folder holds no source is out of date.
if(NOT PARTIAL)
  set(i 0)
  foreach(folder IN LISTS rowfolders)
    if(NOT i IN_LIST usedrows)
      list(APPEND faults "${folder}: a row in the table but no sources")
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
endif()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes that go against the layers:\n  ${text}")
endif()

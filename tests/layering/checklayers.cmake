# Fails, naming each file and include, when a platform folder includes a folder that is not
# below it. Run as: cmake -DROOT=<source root> -P checklayers.cmake
#
# Each platform folder and the folders it may include besides itself. GDI and DirectDraw share
# their pixel copy through platform/convert and never include each other's headers beyond
# DirectDraw's use of GDI's surface device contexts; DirectDraw and Direct3D see each other only
# through platform/direct3d/factory.h, platform/direct3d/d3d.h (the interfaces) and
# platform/directdraw/surfaceview.h, platform/directdraw/ddraw.h.
cmake_minimum_required(VERSION 3.20)

set(layers
  "win32:"
  "raster:"
  "convert:raster win32"
  "readers:win32"
  "codecs:win32"
  "host:readers codecs win32"
  "user32:host win32"
  "forms:host win32"
  "directinput:host user32 win32"
  "gdi:convert raster codecs win32"
  "directdraw:gdi convert raster host readers win32 direct3d/factory.h direct3d/d3d.h"
  "direct3d:raster host readers win32 directdraw/surfaceview.h directdraw/ddraw.h")

set(faults "")
foreach(layer IN LISTS layers)
  string(REPLACE ":" ";" parts "${layer}")
  list(GET parts 0 folder)
  list(LENGTH parts count)
  set(allowed "")
  if(count GREATER 1)
    list(GET parts 1 allowed)
    string(REPLACE " " ";" allowed "${allowed}")
  endif()
  list(APPEND allowed ${folder})
  file(GLOB_RECURSE sources ${ROOT}/platform/${folder}/*.cpp ${ROOT}/platform/${folder}/*.h)
  if(NOT sources)
    list(APPEND faults "platform/${folder}: no sources found under ${ROOT}")
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^#include \"platform/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"platform/([^\"]+)\".*" "\\1" header "${line}")
      string(REGEX REPLACE "/.*" "" target "${header}")
      if(NOT target IN_LIST allowed AND NOT header IN_LIST allowed)
        file(RELATIVE_PATH name ${ROOT} ${source})
        list(APPEND faults "${name}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes that go against the layers:\n  ${text}")
endif()

# The OpenGL peer (Mesa's llvmpipe through OSMesa, Debian libosmesa6-dev): built where OSMesa is
# found.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(OSMESA QUIET IMPORTED_TARGET osmesa)
endif()
find_package(PNG QUIET)
if(OSMESA_FOUND AND PNG_FOUND)
  add_executable(peer_gl_bench peer_gl_bench.cpp peer_gl_frame.cpp bandclock.cpp instructions.cpp)
  # The calling thread's time inside banded jobs, timed by wrappers (bandclock.cpp).
  target_link_options(peer_gl_bench PRIVATE -Wl,--wrap=_ZN3d3d8BandPool3runERKNS_7BandJobE
                      -Wl,--wrap=_ZN6raster7runrowsERKNS_5BandsERKNS_7RowWorkE)
  target_link_libraries(peer_gl_bench PRIVATE demo3d_framerun program_litscene program_cubewalk
                        program_tigerroom program_tigerview demo3d_d3d PkgConfig::OSMESA PNG::PNG)
  add_dependencies(peer_gl_bench demo3d_bitmaps demo3d_tigermesh Matrix)
else()
  message(STATUS "OSMesa not found (Debian: libosmesa6-dev): peer_gl_bench is not built")
endif()

# Debian's hardening for optimised Linux builds, set here rather than read from dpkg-buildflags so
# that a build without dpkg-dev gets the same: the stack protector and stack-clash checks, checked
# string and memory calls (_FORTIFY_SOURCE, which needs the optimiser), read-only relocations with
# immediate binding, and position-independent executables. Left out of Debug builds (no
# optimiser), the sanitizer builds (ASan replaces the checked calls) and the browser build.
option(DEMO3D_HARDENING "Build with Debian's hardening flags" ON)
set(DEMO3D_HARDENED OFF) # whether this build has them (the install tests check them then)
if(DEMO3D_HARDENING AND NOT EMSCRIPTEN AND DEMO3D_SANITIZE STREQUAL ""
   AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(DEMO3D_HARDENED ON)
  include(CheckPIESupported)
  # With CMAKE_POSITION_INDEPENDENT_CODE (set for every target) executables then link as PIE.
  check_pie_supported(LANGUAGES C CXX)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -U_FORTIFY_SOURCE
                      -D_FORTIFY_SOURCE=2)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

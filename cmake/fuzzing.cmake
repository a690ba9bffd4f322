# The fuzz targets (-DDEMO3D_FUZZ=ON, clang): libFuzzer harnesses with ASan and UBSan, each in a
# fuzz/ folder beside the code it feeds.

# Opens a folder of fuzz targets: leaves the folder with a warning naming them unless clang builds
# it, and holds the harnesses to the tests' warnings rather than production code's.
macro(demo3d_fuzz_folder targets)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(WARNING "${targets}: needs clang; not built")
    return()
  endif()
  get_directory_property(options COMPILE_OPTIONS)
  list(REMOVE_ITEM options ${DEMO3D_STRICT_WARNINGS})
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${options}")
endmacro()

# A libFuzzer executable from the given sources, with the sanitizers that stop at the first report.
function(demo3d_fuzz_target name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined
    -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

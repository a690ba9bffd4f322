# The installation: `cmake --install BUILD --prefix P` and the Debian package (`cpack -G DEB`).
#   P/lib/demo3d/        the programs, the mesh library and the data files, side by side, since
#                        every program reads its files from its own folder
#   P/bin/demo3d-NAME    a relative symbolic link to the program (it still finds its folder)
#   P/share/applications/demo3d-NAME.desktop, P/share/icons/hicolor/SxS/apps/demo3d-NAME.png
#   P/share/doc/demo3d/  the README with its pictures, and the licence
# Tests, benchmarks and the build's own tools are not installed.

set(DEMO3D_PROGRAMS flattri litscene cubewalk tigerroom spintri walkwin tigerview)
set(DEMO3D_ICON_SIZES 48 128 256)
set(DEMO3D_PROGRAM_DIR lib/demo3d)

install(TARGETS ${DEMO3D_PROGRAMS} RUNTIME DESTINATION ${DEMO3D_PROGRAM_DIR})
install(TARGETS Matrix LIBRARY DESTINATION ${DEMO3D_PROGRAM_DIR} NAMELINK_SKIP)
get_property(demo3d_data_files GLOBAL PROPERTY DEMO3D_DATA_FILES)
install(FILES ${demo3d_data_files} DESTINATION ${DEMO3D_PROGRAM_DIR})
install(FILES README.md LICENSE DESTINATION share/doc/demo3d)
# The README's pictures, at the same place relative to it.
install(DIRECTORY docs/gallery DESTINATION share/doc/demo3d/docs)

# The one-line description of a program: its "what it shows" cell in the README's table.
function(demo3d_readme_description name out)
  file(READ ${CMAKE_SOURCE_DIR}/README.md readme)
  set(start "\n| `${name}` |")
  string(FIND "${readme}" "${start}" first)
  string(FIND "${readme}" "${start}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "README.md: the program table needs exactly one row for ${name}")
  endif()
  # Matched on the whole text, not on a list of lines: a description may hold a semicolon.
  string(REGEX MATCH "\n\\| `${name}` \\| [^|\n]+ \\| ([^|\n]+) \\|" row "${readme}")
  string(STRIP "${CMAKE_MATCH_1}" text)
  if(text STREQUAL "")
    message(FATAL_ERROR "README.md: ${name}'s row has no description")
  endif()
  string(SUBSTRING "${text}" 0 1 initial)
  string(SUBSTRING "${text}" 1 -1 rest)
  string(TOUPPER "${initial}" initial)
  set(${out} "${initial}${rest}" PARENT_SCOPE)
endfunction()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/README.md)

set(demo3d_icons_dir ${CMAKE_BINARY_DIR}/icons)
set(demo3d_icon_files "")
foreach(name IN LISTS DEMO3D_PROGRAMS)
  # The launcher: a link made now in the build folder and installed as a link.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/launchers)
  file(CREATE_LINK ../${DEMO3D_PROGRAM_DIR}/${name} ${CMAKE_BINARY_DIR}/launchers/demo3d-${name}
       SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/launchers/demo3d-${name} DESTINATION bin)

  # The menu entry. Its Exec names the launcher by the prefix of the install, which is known
  # only when installing (--prefix, or the package's /usr).
  demo3d_readme_description(${name} DEMO3D_DESCRIPTION)
  set(DEMO3D_NAME ${name})
  set(DEMO3D_LAUNCHER @DEMO3D_LAUNCHER@) # kept for the install step to fill in
  configure_file(${CMAKE_SOURCE_DIR}/cmake/menuentry.desktop.in
                 ${CMAKE_BINARY_DIR}/menu/demo3d-${name}.desktop.in @ONLY)
  # Each destination configures its own copy, so installs into two places may run at once.
  install(CODE "
    set(DEMO3D_LAUNCHER \"\${CMAKE_INSTALL_PREFIX}/bin/demo3d-${name}\")
    string(MD5 demo3d_destination \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(demo3d_entry \"${CMAKE_BINARY_DIR}/menu/\${demo3d_destination}/demo3d-${name}.desktop\")
    configure_file(\"${CMAKE_BINARY_DIR}/menu/demo3d-${name}.desktop.in\" \"\${demo3d_entry}\" @ONLY)
    file(INSTALL \"\${demo3d_entry}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\")")

  # The icons: the program's first picture, captured headless and scaled.
  set(outputs "")
  foreach(size IN LISTS DEMO3D_ICON_SIZES)
    list(APPEND outputs ${demo3d_icons_dir}/${size}x${size}/apps/demo3d-${name}.png)
    install(FILES ${demo3d_icons_dir}/${size}x${size}/apps/demo3d-${name}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DNAME=demo3d-${name}
            -DSCALER=$<TARGET_FILE:pngscale> "-DSIZES=${DEMO3D_ICON_SIZES}"
            -DICONS=${demo3d_icons_dir} -DWORK=${CMAKE_BINARY_DIR}/menu/capture-${name}
            -P ${CMAKE_SOURCE_DIR}/cmake/rendericon.cmake
    DEPENDS ${name} pngscale ${CMAKE_SOURCE_DIR}/cmake/rendericon.cmake
    COMMENT "Rendering the icons of ${name}"
    VERBATIM)
  list(APPEND demo3d_icon_files ${outputs})
endforeach()
add_custom_target(demo3d_icons ALL DEPENDS ${demo3d_icon_files})
# The programs' data files and the mesh library come with the programs' own dependencies.
add_dependencies(demo3d_icons ${DEMO3D_PROGRAMS})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME demo3d)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_VENDOR "the demo3d authors")
set(CPACK_PACKAGE_CONTACT "the demo3d authors <demo3d@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "seven small interactive 3D demonstration programs")
set(CPACK_PACKAGE_DESCRIPTION
    "Seven small 3D demo programs on a CPU renderer with SDL2 windows and keyboard; each one is in the desktop's menu and runs as demo3d-NAME.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The run-time dependencies come from dpkg-shlibdeps over the installed programs and library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

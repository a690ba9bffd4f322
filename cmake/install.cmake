# The installation: `cmake --install BUILD --prefix P` and the Debian package (`cpack -G DEB`).
#   P/lib/demo3d/        the programs, the mesh library and the data files, side by side, since
#                        every program reads its files from its own folder
#   P/bin/demo3d-NAME    a relative symbolic link to the program (it still finds its folder)
#   P/bin/xmesh          a relative link to P/lib/demo3d/xmesh, the mesh reader on the command
#                        line, which loads libbmppng.so from its folder for `gltf --embed`
#   P/share/applications/demo3d-NAME.desktop, P/share/icons/hicolor/SxS/apps/demo3d-NAME.png
#   P/share/man/man6/demo3d-NAME.6.gz, P/share/man/man1/xmesh.1.gz
#   P/share/metainfo/ID.metainfo.xml   the collection, for software centres
#   P/share/doc/demo3d/  the README with its pictures, the licence, copyright, changelog.gz
# Tests, benchmarks and the build's own tools are not installed. Programs and the library are
# stripped unless DEMO3D_INSTALL_STRIP is off (`cmake --install --strip` strips either way).
# The programs and what the menu entries and man pages say of them come from the table of
# programs (cmake/programs.cmake).

set(DEMO3D_ICON_SIZES 48 128 256)
set(DEMO3D_PROGRAM_DIR lib/demo3d)
set(DEMO3D_DOC_DIR share/doc/demo3d)

option(DEMO3D_INSTALL_STRIP "Strip the installed programs and library" ON)
# Who answers for the package, and where the project is published (the metainfo's home page and
# screenshot). The address is the one the project's commits carry.
set(DEMO3D_MAINTAINER "demo3d maintainers <maintainers@users.noreply.c-seed-e67311b2.example>"
    CACHE STRING "The package's Maintainer field")
set(DEMO3D_HOMEPAGE "https://c-seed-e67311b2.example/demo3d"
    CACHE STRING "Where the project is published (its docs/gallery holds the screenshot)")
set(DEMO3D_METAINFO_ID "example.c_seed_e67311b2.demo3d" CACHE STRING
    "The AppStream id: the reversed domain of DEMO3D_HOMEPAGE, then the project")

# Read by each install(TARGETS) rule below as it runs.
install(CODE "if(NOT CMAKE_INSTALL_DO_STRIP)
  set(CMAKE_INSTALL_DO_STRIP ${DEMO3D_INSTALL_STRIP})
endif()")
install(TARGETS ${DEMO3D_PROGRAMS} RUNTIME DESTINATION ${DEMO3D_PROGRAM_DIR})
install(TARGETS Matrix LIBRARY DESTINATION ${DEMO3D_PROGRAM_DIR} NAMELINK_SKIP)
get_property(demo3d_data_files GLOBAL PROPERTY DEMO3D_DATA_FILES)
install(FILES ${demo3d_data_files} DESTINATION ${DEMO3D_PROGRAM_DIR})
# xmesh lives beside the converter it loads on demand; P/bin has a link to it, as each program
# has a launcher.
install(TARGETS xmesh RUNTIME DESTINATION ${DEMO3D_PROGRAM_DIR})
install(TARGETS bmppng LIBRARY DESTINATION ${DEMO3D_PROGRAM_DIR} NAMELINK_SKIP)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/launchers)
file(CREATE_LINK ../${DEMO3D_PROGRAM_DIR}/xmesh ${CMAKE_BINARY_DIR}/launchers/xmesh SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/launchers/xmesh DESTINATION bin)
install(FILES README.md LICENSE DESTINATION ${DEMO3D_DOC_DIR})
# The README's pictures, at the same place relative to it.
install(DIRECTORY docs/gallery DESTINATION ${DEMO3D_DOC_DIR}/docs)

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
  demo3d_program_comment(${name} DEMO3D_DESCRIPTION)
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
include(${CMAKE_SOURCE_DIR}/cmake/documents.cmake)
# The programs' data files and the mesh library come with the programs' own dependencies.
add_dependencies(demo3d_icons ${DEMO3D_PROGRAMS})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME demo3d)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the demo3d authors")
set(CPACK_PACKAGE_CONTACT "${DEMO3D_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DEMO3D_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${DEMO3D_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "seven small interactive 3D demonstration programs")
# Lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "Seven small 3D demo programs on a CPU renderer with SDL2 windows
and keyboard; each one is in the desktop's menu and runs as demo3d-NAME. The
xmesh tool reads the X mesh files of the programs' mesh library.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": these are demonstrations of 3D drawing with nothing to play or win, like the
# screen-saver hacks Debian files under graphics and X11 with their pages in section 6. Debian's
# games policy would move the launchers to /usr/games, off the PATH that users, the menu entries
# and earlier installs expect.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The run-time dependencies come from dpkg-shlibdeps over the built programs and library
# (cmake/packagedepends.cmake, when cpack runs).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/packagedepends.cmake)
set(CPACK_DEMO3D_BUILD_DIR ${CMAKE_BINARY_DIR})
set(CPACK_DEMO3D_BINARIES "")
foreach(name IN LISTS DEMO3D_PROGRAMS ITEMS libMatrix.so xmesh libbmppng.so)
  list(APPEND CPACK_DEMO3D_BINARIES ${CMAKE_BINARY_DIR}/bin/${name})
endforeach()
include(CPack)

# What the installation documents: a man page per program (section 6, from docs/man/program.6.in
# and the program's own part, programs/NAME/manual.mdoc) and xmesh(1); the Debian changelog made
# from CHANGELOG.md; the machine-readable copyright made from LICENSE; the AppStream metainfo. Man
# pages and the changelog are compressed as Debian wants them (gzip -9n: no name or time inside).
find_program(DEMO3D_GZIP gzip REQUIRED)
set(demo3d_docs_dir ${CMAKE_BINARY_DIR}/documents)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md
             ${CMAKE_SOURCE_DIR}/LICENSE)

# A date written by date(1) in the C locale.
function(demo3d_format_date date format out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -d "${date}" "${format}"
                  OUTPUT_VARIABLE text RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "CHANGELOG.md: '${date}' is not a date")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# This version's entry of CHANGELOG.md: its date and its lines of changes.
file(READ ${CMAKE_SOURCE_DIR}/CHANGELOG.md demo3d_changelog)
string(REGEX MATCH "\n## ${PROJECT_VERSION} \\(([0-9-]+)\\)\n+(([-  ][^\n]*\n)+)" demo3d_entry
       "${demo3d_changelog}")
if(NOT demo3d_entry)
  message(FATAL_ERROR "CHANGELOG.md has no entry '## ${PROJECT_VERSION} (YYYY-MM-DD)' with changes")
endif()
set(DEMO3D_RELEASE_DATE ${CMAKE_MATCH_1})
set(demo3d_changes "${CMAKE_MATCH_2}")
demo3d_format_date(${DEMO3D_RELEASE_DATE} "+%B %-d, %Y" DEMO3D_MAN_DATE)
demo3d_format_date(${DEMO3D_RELEASE_DATE} "-R" demo3d_changelog_time)

# Debian's form: "  * " starts a change, four blanks continue it.
string(REGEX REPLACE "(^|\n)- " "\\1  * " demo3d_changes "${demo3d_changes}")
string(REGEX REPLACE "(^|\n)  ([^ *])" "\\1    \\2" demo3d_changes "${demo3d_changes}")
string(REGEX REPLACE "\n+$" "" demo3d_changes "${demo3d_changes}")
file(WRITE ${demo3d_docs_dir}/changelog
     "demo3d (${PROJECT_VERSION}) unstable; urgency=medium\n\n${demo3d_changes}\n\n"
     " -- ${DEMO3D_MAINTAINER}  ${demo3d_changelog_time}\n")

# The copyright file (Debian's copyright format 1.0); the MIT licence is "Expat" there.
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE demo3d_license_lines)
list(FILTER demo3d_license_lines INCLUDE REGEX "^Copyright \\(c\\) ")
list(GET demo3d_license_lines 0 demo3d_copyright)
string(REGEX REPLACE "^Copyright \\(c\\) " "" demo3d_copyright "${demo3d_copyright}")
file(READ ${CMAKE_SOURCE_DIR}/LICENSE demo3d_license)
string(REGEX REPLACE "^MIT License\n+Copyright[^\n]*\n+" "" demo3d_license "${demo3d_license}")
string(REGEX REPLACE "\n+$" "" demo3d_license "${demo3d_license}")
string(REGEX REPLACE "\n\n" "\n.\n" demo3d_license "${demo3d_license}")
string(REGEX REPLACE "\n" "\n " demo3d_license " ${demo3d_license}")
file(WRITE ${demo3d_docs_dir}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: demo3d\nSource: ${DEMO3D_HOMEPAGE}\n\n"
     "Files: *\nCopyright: ${demo3d_copyright}\nLicense: Expat\n${demo3d_license}\n")

# The man pages. A program's page lists the data files it reads from its folder (from the table
# of programs).
set(demo3d_man_outputs "")
# The pages name the package's folders (/usr); another prefix has the same under it.
set(DEMO3D_MAN_PROGRAM_DIR "/usr/${DEMO3D_PROGRAM_DIR}")
foreach(name IN LISTS DEMO3D_PROGRAMS)
  set(DEMO3D_NAME ${name})
  string(TOUPPER ${name} DEMO3D_NAME_UPPER)
  demo3d_program(${name} SHOWS DEMO3D_DESCRIPTION) # .Nd starts lower case, as the table
  demo3d_program(${name} FILES files)
  demo3d_program(${name} WINDOW window)
  file(READ ${CMAKE_SOURCE_DIR}/programs/${name}/manual.mdoc DEMO3D_MAN_BODY)
  string(REGEX REPLACE "\n$" "" DEMO3D_MAN_BODY "${DEMO3D_MAN_BODY}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_SOURCE_DIR}/programs/${name}/manual.mdoc)
  if(files)
    list(JOIN files " , " files)
    set(DEMO3D_MAN_FILES "The files it reads from its folder:\n.Pa ${files} .")
  else()
    set(DEMO3D_MAN_FILES "Its folder, shared with the other programs; it reads no file there.")
  endif()
  if(window STREQUAL "full screen")
    set(DEMO3D_MAN_WINDOWED ".It Ev DEMO3D_WINDOWED Ns =1\nA plain window of the display mode's size instead of the whole screen.\n")
  else()
    set(DEMO3D_MAN_WINDOWED "")
  endif()
  # By section, then by name, as mandoc wants them; xmesh reads the mesh files a program reads.
  set(see "")
  if(files MATCHES "\\.x( |$)")
    list(APPEND see ".Xr xmesh 1")
  endif()
  set(others ${DEMO3D_PROGRAMS})
  list(REMOVE_ITEM others ${name})
  list(SORT others)
  foreach(other IN LISTS others)
    list(APPEND see ".Xr demo3d-${other} 6")
  endforeach()
  list(JOIN see " ,\n" DEMO3D_MAN_SEE_ALSO)
  configure_file(${CMAKE_SOURCE_DIR}/docs/man/program.6.in ${demo3d_docs_dir}/demo3d-${name}.6 @ONLY)
  list(APPEND demo3d_man_outputs ${demo3d_docs_dir}/demo3d-${name}.6)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/docs/man/xmesh.1 ${demo3d_docs_dir}/xmesh.1 COPYONLY)
list(APPEND demo3d_man_outputs ${demo3d_docs_dir}/xmesh.1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/docs/man/program.6.in)

set(demo3d_gzipped "")
foreach(file IN LISTS demo3d_man_outputs ITEMS ${demo3d_docs_dir}/changelog)
  file(RELATIVE_PATH base ${demo3d_docs_dir} ${file})
  set(zipped ${demo3d_docs_dir}/gz/${base}.gz)
  get_filename_component(folder ${zipped} DIRECTORY)
  add_custom_command(OUTPUT ${zipped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${demo3d_docs_dir}/gz/${base}
    COMMAND ${DEMO3D_GZIP} -9nf ${demo3d_docs_dir}/gz/${base}
    DEPENDS ${file} VERBATIM)
  list(APPEND demo3d_gzipped ${zipped})
endforeach()
add_custom_target(demo3d_documents ALL DEPENDS ${demo3d_gzipped})

foreach(name IN LISTS DEMO3D_PROGRAMS)
  install(FILES ${demo3d_docs_dir}/gz/demo3d-${name}.6.gz DESTINATION share/man/man6)
endforeach()
install(FILES ${demo3d_docs_dir}/gz/xmesh.1.gz DESTINATION share/man/man1)
install(FILES ${demo3d_docs_dir}/copyright DESTINATION ${DEMO3D_DOC_DIR})
# The package is native (the version has no Debian revision: the project makes it), so its
# Debian changelog is changelog.gz, not changelog.Debian.gz.
install(FILES ${demo3d_docs_dir}/gz/changelog.gz DESTINATION ${DEMO3D_DOC_DIR})

# The metainfo: the collection, launched by its seven menu entries.
set(DEMO3D_LAUNCHABLES "")
foreach(name IN LISTS DEMO3D_PROGRAMS)
  string(APPEND DEMO3D_LAUNCHABLES
         "  <launchable type=\"desktop-id\">demo3d-${name}.desktop</launchable>\n")
endforeach()
string(REGEX REPLACE "\n$" "" DEMO3D_LAUNCHABLES "${DEMO3D_LAUNCHABLES}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/metainfo.xml.in
               ${demo3d_docs_dir}/${DEMO3D_METAINFO_ID}.metainfo.xml @ONLY)
install(FILES ${demo3d_docs_dir}/${DEMO3D_METAINFO_ID}.metainfo.xml DESTINATION share/metainfo)

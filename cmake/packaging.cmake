# What is installed, and the packages made of it: a Debian package from a
# Linux build, a zip from the Windows build.

set(CPACK_PACKAGE_NAME proxysort)
set(CPACK_PACKAGE_VENDOR "the proxysort authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "proxysort reads proxy lists (address:port entries) as one list, keeps\n\
the proxies on the ports of its groups (8080, 80 and 3128 unless told) and\n\
writes them group by group, each from the highest address to the lowest,\n\
one CR LF line per entry; each proxy once if asked, and from lists of\n\
other shapes (http://address:port, address:port:user:pass) if asked.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

# Text files for Windows users: CR LF line ends, as Notepad shows them
# everywhere.
function(write_windows_text path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${path} "${text}")
endfunction()

# The README's sections that a user of the programs needs.
function(readme_for_users path)
  file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
  set(text "proxysort ${PROJECT_VERSION}\n\n")
  foreach(section "Use" "Input" "Output" "Exit statuses and messages"
          "Windows" "Limits")
    string(FIND "${readme}" "\n## ${section}\n" start)
    if(start EQUAL -1)
      message(FATAL_ERROR "README.md has no section '${section}'")
    endif()
    string(SUBSTRING "${readme}" ${start} -1 rest)
    string(SUBSTRING "${rest}" 1 -1 rest)
    string(FIND "${rest}" "\n## " end)
    string(SUBSTRING "${rest}" 0 ${end} body)
    string(APPEND text "${body}\n")
  endforeach()
  write_windows_text(${path} "${text}")
endfunction()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE)

if(WIN32)
  # Everything in one folder: the two programs and their papers.
  install(TARGETS proxysort proxysortw RUNTIME DESTINATION .)
  readme_for_users(${CMAKE_BINARY_DIR}/README.txt)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  write_windows_text(${CMAKE_BINARY_DIR}/LICENSE.txt "${license}")
  install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt
          DESTINATION .)
  # libmaxminddb, linked in, is Apache-2.0: its NOTICE and license go along,
  # from where scripts/install-deps --windows put them.
  if(PROXYSORT_GEOIP)
    set(notices ${MAXMINDDB_HEADERS}/../share/doc/libmaxminddb)
    if(EXISTS ${notices}/NOTICE AND EXISTS ${notices}/LICENSE)
      file(READ ${notices}/NOTICE notice)
      file(READ ${notices}/LICENSE apache)
      set(text "libmaxminddb, linked into proxysort.exe and proxysortw.exe")
      write_windows_text(${CMAKE_BINARY_DIR}/LICENSE-libmaxminddb.txt
                         "${text}\n\n${notice}\n${apache}")
      install(FILES ${CMAKE_BINARY_DIR}/LICENSE-libmaxminddb.txt DESTINATION .)
    else()
      message(WARNING "libmaxminddb's NOTICE and LICENSE not in ${notices}: "
                      "the zip lacks them")
    endif()
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "proxysort-${PROJECT_VERSION}-win64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  include(CPack)
  return()
endif()

option(PROXYSORT_DEBIAN
       "Install as a Debian package wants it: compressed manual page and changelog, copyright file"
       OFF)

install(TARGETS proxysort RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual page names the version that project() declares.
configure_file(${PROJECT_SOURCE_DIR}/doc/proxysort.1.in proxysort.1 @ONLY)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "proxysort developers <proxysort@example.org>")
set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/proxysort)

if(PROXYSORT_DEBIAN)
  # Debian's layout: gzip -9n, so the same sources give the same package.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in copyright @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in changelog @ONLY)
  foreach(page proxysort.1 changelog)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/${page} > ${page}.gz
      DEPENDS ${CMAKE_BINARY_DIR}/${page} VERBATIM)
  endforeach()
  add_custom_target(debian_files ALL DEPENDS proxysort.1.gz changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/proxysort.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_BINARY_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz
          DESTINATION ${doc})
else()
  install(FILES ${CMAKE_BINARY_DIR}/proxysort.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${doc})
endif()

set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A dynamic tool declares the shared libraries it needs, as Debian wants.
if(NOT PROXYSORT_LINKS_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)

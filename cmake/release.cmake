# What a release installs, and its packages (CPack, through the package presets):
#
#   cmake --install build/release --prefix DIR
#       bin/zark, share/man/man1/zark.1, share/doc/zark/ (README.md,
#       CHANGELOG.md, examples/truss with its expected outputs)
#   cpack --preset deb        build/packages/zark_<version>_amd64.deb
#       the same under /usr, with the manual page and the Debian changelog
#       gzipped and the copyright file that Debian wants
#   cpack --preset windows    build/packages/zark-<version>-windows-x86_64.zip
#       zark.exe, README.txt and CHANGELOG.txt with CR LF line ends,
#       run-example.cmd and examples\truss, in one folder
#
# The version is project()'s; the release date is the one CHANGELOG.md gives
# that version.

include(GNUInstallDirs)

set(ZARK_MAINTAINER "ZARK developers <zark@example.org>" CACHE STRING
    "Maintainer of the Debian package: a name and an address in angle brackets")

# ---- release date ----------------------------------------------------------------

string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
file(STRINGS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" release_heading
     REGEX "^## ${version_pattern} \\([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\\)$")
if(NOT release_heading)
  message(FATAL_ERROR "CHANGELOG.md has no entry for version ${PROJECT_VERSION}: "
                      "a heading '## ${PROJECT_VERSION} (YYYY-MM-DD)' and what it brought")
endif()
string(REGEX REPLACE "^.*\\((.*)\\)$" "\\1" ZARK_RELEASE_DATE "${release_heading}")

# ---- Linux and the other POSIX systems ------------------------------------------------

if(NOT WIN32)
  install(TARGETS zark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  configure_file(doc/zark.1.in doc/zark.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/doc/zark.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  install(FILES README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY examples/truss DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

# The Debian package's own files, installed only when cpack builds it
# (ZARK_DEBIAN_PACKAGE, set by packaging/cpack-options.cmake). The changelog's
# date is in the form Debian wants, which GNU date writes.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  execute_process(COMMAND date -u -R -d "${ZARK_RELEASE_DATE} 12:00"
                  OUTPUT_VARIABLE ZARK_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  configure_file(packaging/debian/changelog.in debian/changelog @ONLY)
  configure_file(packaging/debian/install.cmake.in debian/install.cmake @ONLY)
  install(SCRIPT ${PROJECT_BINARY_DIR}/debian/install.cmake)
endif()

# ---- Windows --------------------------------------------------------------------------

# Text files for Windows: CR LF line ends, which every Windows editor shows as
# lines, and plain ASCII, which every console shows as written.
function(zark_write_windows_text path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  string(REPLACE "…" "..." text "${text}")
  string(REPLACE "—" "-" text "${text}")
  string(REPLACE "–" "-" text "${text}")
  file(WRITE "${path}" "${text}")
endfunction()

# The sections of README.md that describe running ZARK, in the order given:
# each from its heading "## <name>" to the next heading of that level.
function(zark_readme_sections out)
  file(READ "${PROJECT_SOURCE_DIR}/README.md" readme)
  set(text "")
  foreach(name IN LISTS ARGN)
    string(FIND "${readme}" "\n## ${name}\n" start)
    if(start EQUAL -1)
      message(FATAL_ERROR "README.md has no section '## ${name}', which README.txt of the Windows zip takes")
    endif()
    math(EXPR start "${start} + 1")
    string(SUBSTRING "${readme}" ${start} -1 rest)
    string(SUBSTRING "${rest}" 3 -1 after_heading)
    string(FIND "${after_heading}" "\n## " end)
    if(NOT end EQUAL -1)
      math(EXPR end "${end} + 4")
      string(SUBSTRING "${rest}" 0 ${end} rest)
    endif()
    string(APPEND text "${rest}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(WIN32)
  install(TARGETS zark RUNTIME DESTINATION .)

  configure_file(packaging/windows/README.txt.in windows/README.head @ONLY)
  file(READ ${PROJECT_BINARY_DIR}/windows/README.head readme_head)
  zark_readme_sections(readme_reference
    "What ZARK reads and writes" "The loading file" "The console dialogue" "Exit statuses")
  zark_write_windows_text(${PROJECT_BINARY_DIR}/windows/README.txt "${readme_head}${readme_reference}")
  file(READ CHANGELOG.md changelog)
  zark_write_windows_text(${PROJECT_BINARY_DIR}/windows/CHANGELOG.txt "${changelog}")
  file(READ packaging/windows/run-example.cmd run_example)
  zark_write_windows_text(${PROJECT_BINARY_DIR}/windows/run-example.cmd "${run_example}")
  # The configure step reads these files: a change to one of them configures again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    README.md CHANGELOG.md packaging/windows/README.txt.in packaging/windows/run-example.cmd)

  install(FILES ${PROJECT_BINARY_DIR}/windows/README.txt ${PROJECT_BINARY_DIR}/windows/CHANGELOG.txt
                ${PROJECT_BINARY_DIR}/windows/run-example.cmd
          DESTINATION .)
  install(DIRECTORY examples/truss DESTINATION examples)
endif()

# ---- packages ---------------------------------------------------------------------------

set(CPACK_PACKAGE_NAME zark)
set(CPACK_PACKAGE_VENDOR "ZARK developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "load preparation for the KORVAT structural-analysis suite")
set(CPACK_PACKAGE_DESCRIPTION
"ZARK prepares the nodal loads of a structural model, case by case. It reads
the model's common data (COMKOR.DAT), the engineer's loading file (.inc) and,
when gravity is on, the element topology and geometry (nei.unf, x0.unf); it
lumps the self-weight of every element into its two end nodes and writes one
case load file per loading case, a report in the model's listing file
(English or Romanian), an updated COMKOR.DAT and an entry in the run log.
The suite's other modules read these files.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack-options.cmake)

# Debian package
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZARK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

if(WIN32)
  # Windows zip: one folder named after the release.
  set(CPACK_PACKAGE_FILE_NAME "zark-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR}")
else()
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

include(CPack)

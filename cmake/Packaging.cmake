# Packages, made from a build folder after the build:
#   cpack -G DEB   chill_<version>_<arch>.deb: /usr/bin/chill (stripped), its manual page (compressed), and
#                  /usr/share/doc/chill/ with the copyright file and the changelog; the dependencies on the shared
#                  libraries are found by dpkg-shlibdeps (Debian: dpkg-dev).
#   cpack -G TGZ   chill-<version>-<system>-<processor>[-static].tar.gz: bin/chill, share/man/man1/chill.1 and
#                  share/doc/chill/copyright; from the release preset's folder (build-release) it holds the static
#                  program, which runs on any Linux of its processor.
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME chill)
set(CPACK_PACKAGE_VENDOR "the chill developers")
set(CPACK_PACKAGE_CONTACT "chill developers <maintainers@users.noreply.c-seed-f27402ee.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen wind-chill calculator for an 80 by 25 colour terminal")
set(CPACK_PACKAGE_DESCRIPTION "chill asks for the wind velocity in miles per hour and the air temperature in
degrees Fahrenheit and shows the wind-chill temperature by the wind-chill index
that the weather service published before its 2001 revision, on a full screen
of 80 by 25 cells in colour with a PC-style line editor. Standard input and
output may be files or pipes.")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" chill_platform)
set(CPACK_PACKAGE_FILE_NAME "chill-${PROJECT_VERSION}-${chill_platform}")
if(CHILL_STATIC)
  string(APPEND CPACK_PACKAGE_FILE_NAME "-static")
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What Debian's packages do that the install step does not: the manual page compressed, the changelog beside the
# copyright file.
set(CHILL_CHANGELOG ${PROJECT_BINARY_DIR}/changelog)
configure_file(packaging/debian-files.cmake.in ${PROJECT_BINARY_DIR}/debian-files.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/debian-files.cmake)

# The packages' file times: SOURCE_DATE_EPOCH when cpack runs, or else the time of the commit the build was
# configured from, so that the same sources give the same package.
set(CHILL_SOURCE_DATE_EPOCH "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE CHILL_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/cpack-options.cmake CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "@CHILL_SOURCE_DATE_EPOCH@" STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} "@CHILL_SOURCE_DATE_EPOCH@")
endif()
]] @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-options.cmake)

include(CPack)

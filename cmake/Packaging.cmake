# The Debian package: `cpack -G DEB` in the build directory, or the `package`
# target, builds sentrel_<version>_<arch>.deb from the install rules. Besides
# the program and its resource files it holds the desktop entry, the icon, the
# AppStream metainfo, the man page and the copyright file.

set(SENTREL_APPSTREAM_ID "org.sentrel.sentrel" CACHE STRING
    "AppStream component id of the metainfo file")
set(SENTREL_SCREENSHOT_URL "https://sentrel.example.org/docs/screenshot.png" CACHE STRING
    "Web address of the README screenshot (docs/screenshot.png) for the metainfo file")
set(SENTREL_PACKAGE_MAINTAINER "Sentrel developers <sentrel@example.org>" CACHE STRING
    "Maintainer field of the Debian package")

set(metainfo "${PROJECT_BINARY_DIR}/packaging/${SENTREL_APPSTREAM_ID}.metainfo.xml")
configure_file(${PROJECT_SOURCE_DIR}/packaging/sentrel.metainfo.xml.in ${metainfo} @ONLY)
install(FILES ${metainfo} DESTINATION share/metainfo)

# Debian keeps man pages compressed; -n leaves the name and time out, so the
# same page gives the same bytes.
set(SENTREL_VERSION ${PROJECT_VERSION})
configure_file(${PROJECT_SOURCE_DIR}/packaging/sentrel.1 ${PROJECT_BINARY_DIR}/packaging/sentrel.1
               @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/sentrel.1.gz
  COMMAND gzip -9nf -k ${PROJECT_BINARY_DIR}/packaging/sentrel.1
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/sentrel.1
  COMMENT "Compressing the man page")
add_custom_target(sentrel-man-page ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/sentrel.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/sentrel.1.gz DESTINATION share/man/man1)

# The copyright file, in Debian's machine-readable format, made from LICENSE:
# its copyright line, and the licence text below it as an indented block whose
# empty lines are written " .".
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n+(.+)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) ...\" above its text")
endif()
set(SENTREL_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" license_text)
string(REGEX REPLACE "\n\n+" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " SENTREL_LICENSE_TEXT " ${license_text}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION share/doc/sentrel)

# The systemd user unit of the service (sentrel --serve), naming the program
# where it is installed: made at install time, when the prefix is known (a
# package's is /usr, under the staging DESTDIR).
install(CODE "
  set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/user/sentrel.service\")
  set(SENTREL_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/bin/sentrel\")
  message(STATUS \"Installing: \${unit}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/sentrel.service.in\" \"\${unit}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${unit}\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sentrel)
set(CPACK_PACKAGE_VENDOR Sentrel)
set(CPACK_PACKAGE_CONTACT "${SENTREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop web-site monitor with e-mail, sound and program alerts")
# The long description, in lines as dpkg shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Sentrel keeps a list of web sites and, while monitoring is on, fetches each"
  "active site when its check interval has run out. A page equal to the site's"
  "reference text is up, anything else is down. A site that is down raises the"
  "alerts switched on: an e-mail through the configured SMTP server, a sound,"
  "or a program. Sentrel keeps up and down counters and a check log, writes a"
  "daily HTML report, and can check every site once from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links, with the versions they need, from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# https checks and mail verification trust the authorities of the system's
# certificate store.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ca-certificates)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The AppStream description and the package's documents, then the Debian package, built from
# the same install rules as `cmake --install`. The version is the project's VERSION; the
# release date and the maintainer are kept here.

set(SCREENSHOT_RELEASE_DATE 2026-12-22)
set(SCREENSHOT_MAINTAINER "The Screenshot developers <screenshot@example.org>")
# The AppStream id must be a reverse domain name; the desktop entry keeps its short name.
set(SCREENSHOT_APPSTREAM_ID org.example.screenshot)

set(generated ${CMAKE_CURRENT_BINARY_DIR}/packaging)

configure_file(resources/screenshot.metainfo.xml.in
  ${generated}/${SCREENSHOT_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${generated}/${SCREENSHOT_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The copyright file carries the licence's terms from LICENSE, indented as its format wants.
file(READ LICENSE license)
string(FIND "${license}" "Permission" terms_start)
string(SUBSTRING "${license}" ${terms_start} -1 license)
string(STRIP "${license}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " SCREENSHOT_LICENSE_TEXT " ${license}")
configure_file(resources/copyright.in ${generated}/copyright @ONLY)

execute_process(COMMAND env LC_ALL=C date -u -R -d "${SCREENSHOT_RELEASE_DATE} 12:00 UTC"
  OUTPUT_VARIABLE SCREENSHOT_RELEASE_DATE_RFC5322 OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
configure_file(resources/changelog.in ${generated}/changelog @ONLY)
# Debian wants documents compressed to the maximum, without a time stamp or name inside.
execute_process(COMMAND gzip -9 -n -c ${generated}/changelog
  OUTPUT_FILE ${generated}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${generated}/copyright ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

configure_file(resources/screenshot.1.in ${generated}/screenshot.1 @ONLY)
execute_process(COMMAND gzip -9 -n -c ${generated}/screenshot.1
  OUTPUT_FILE ${generated}/screenshot.1.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${generated}/screenshot.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_CONTACT ${SCREENSHOT_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen shots saved to numbered BMP pictures")
set(CPACK_PACKAGE_DESCRIPTION
  "A small screen-shot utility with a Russian interface. Each shot copies what the
primary display shows into a picture of 1200x900 pixels and writes it to a new
numbered BMP file in the current folder. Shots are taken one at a time with a
button, or as a series: one every two seconds, or every 1 to 100 seconds as
set in the settings window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows are laid out for Arial's metrics, which Liberation Sans has; Qt's Wayland platform
# (loaded at run time, so no library dependency names it) shows them where there is no X server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, qt6-wayland")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

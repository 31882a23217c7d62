# SPDX-License-Identifier: MIT
# `make package`: a Debian package of the five programs and their manual
# pages, from the install rules. dpkg-shlibdeps works out what the programs
# link (the C++ runtime, MLT 7, OpenAL Soft).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME boingle-tools)
set(CPACK_PACKAGE_VERSION ${BOINGLE_VERSION})
set(CPACK_PACKAGE_VENDOR "boingle developers")
set(CPACK_PACKAGE_CONTACT "boingle developers <boingle-dev@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sprite sheet, datafile, video render and audio report tools")
# CPack puts the summary first and indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Five small command-line programs that share only file formats:
boingle-sheetpress converts a GOB sprite bank to an editable sprite sheet
and back; boingle-archive packs files into the game's datafile archive and
boingle-extract lists and unpacks one; reelwright_renderer renders a video
project given as an MLT command line or saves it as a .inigo project text;
audioreport prints what OpenAL and the default audio device report.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")

include(CPack)

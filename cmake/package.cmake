# SPDX-License-Identifier: MIT
# `make package`: a Debian package of the programs and their manual pages,
# from the install rules of a BOINGLE_DEBIAN_PACKAGE build. dpkg-shlibdeps
# works out what the programs link (the C++ runtime, MLT 7, OpenAL Soft).
# The Makefile builds it with Debian's build flags and SOURCE_DATE_EPOCH, and
# cmake/package_dates.cmake sets every packaged file's date from the latter.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${BOINGLE_PACKAGE_NAME})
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
audioreport prints what OpenAL and the default audio device report.
boingle-sample-bank writes a small sprite bank to try the converter on.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_dates.cmake)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")

include(CPack)

# Stripped as Debian's own tools strip a program: symbols, and the compiler's
# .comment and .note sections, which lintian reports as unneeded.
if(BOINGLE_DEBIAN_PACKAGE)
  foreach(program IN LISTS BOINGLE_PROGRAMS)
    if(TARGET ${program})
      install(CODE "execute_process(COMMAND ${CMAKE_STRIP} --remove-section=.comment --remove-section=.note
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                    COMMAND_ERROR_IS_FATAL ANY)")
    endif()
  endforeach()
endif()

# SPDX-License-Identifier: MIT
# Run by CPack on the staged files before it packs them: no file or
# directory is dated later than SOURCE_DATE_EPOCH, so that two builds of the
# same tree give the same package byte for byte. Unset, the date is the last
# commit's, or outside a git clone the date of the changelog's latest entry.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
set(top "${CMAKE_CURRENT_LIST_DIR}/..")
if(epoch STREQUAL "")
  execute_process(COMMAND git -C "${top}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(epoch STREQUAL "")
  execute_process(COMMAND dpkg-parsechangelog -l "${top}/docs/package/changelog" -STimestamp
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${epoch}")
endif()
execute_process(COMMAND find "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" -newermt "@${epoch}"
                        -exec touch -h -d "@${epoch}" {} +
                COMMAND_ERROR_IS_FATAL ANY)
# CPack dates the archive members it writes itself from the same variable.
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")

# SPDX-License-Identifier: MIT
# Reads the release from the first entry of debian/changelog:
#   boingle-tools (VERSION) unstable; urgency=medium
#   ...
#    -- NAME <ADDRESS>  Www, DD Mmm YYYY HH:MM:SS +ZZZZ
# and sets BOINGLE_VERSION and BOINGLE_RELEASE_DATE (YYYY-MM-DD, the date as
# the entry writes it), as dpkg-parsechangelog would read them, without
# needing dpkg-dev for a plain build.
set(changelog ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} changelog_lines)
set(BOINGLE_VERSION "")
set(BOINGLE_RELEASE_DATE "")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(line IN LISTS changelog_lines)
  if(BOINGLE_VERSION STREQUAL "" AND line MATCHES "^[a-z0-9.+-]+ \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\) ")
    set(BOINGLE_VERSION ${CMAKE_MATCH_1})
  elseif(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(day ${CMAKE_MATCH_1})
    list(FIND months ${CMAKE_MATCH_2} month)
    set(year ${CMAKE_MATCH_3})
    if(month LESS 0)
      message(FATAL_ERROR "${changelog}: no month ${CMAKE_MATCH_2} in: ${line}")
    endif()
    math(EXPR month "${month} + 1")
    string(LENGTH "${day}" day_digits)
    if(day_digits EQUAL 1)
      set(day 0${day})
    endif()
    if(month LESS 10)
      set(month 0${month})
    endif()
    set(BOINGLE_RELEASE_DATE ${year}-${month}-${day})
    break()
  endif()
endforeach()
if(BOINGLE_VERSION STREQUAL "" OR BOINGLE_RELEASE_DATE STREQUAL "")
  message(FATAL_ERROR "${changelog}: its first entry has no version X.Y.Z or no trailer line with a date")
endif()

# SPDX-License-Identifier: MIT
# Build-wide flags and the helpers that the subsystems' CMakeLists use.

# A sanitized program wants the ASan runtime first among the loaded
# libraries, so tests that preload a library of their own preload it ahead.
set(BOINGLE_ASAN_RUNTIME "")
if(BOINGLE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE BOINGLE_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(REAL_PATH ${BOINGLE_ASAN_RUNTIME} BOINGLE_ASAN_RUNTIME)
endif()

if(BOINGLE_THREAD_SANITIZE)
  if(BOINGLE_SANITIZE)
    message(FATAL_ERROR "BOINGLE_THREAD_SANITIZE and BOINGLE_SANITIZE need builds of their own")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(BOINGLE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "BOINGLE_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  # Undefined behaviour aborts, so that libFuzzer reports it as a finding.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(boingle_fuzz_targets)
endif()

# A hung case fails on its own within this, named, instead of holding up the
# whole run; the slowest case, a sanitized render beside MLT's own tool on a
# loaded machine, takes well under half of it.
set(BOINGLE_TEST_TIMEOUT 300 CACHE STRING "Seconds a CTest case may take")

# Every test carries one CTest label that says what it needs beyond the
# build, so that a developer can run one kind (`ctest -L quick`):
#   quick   nothing: no peer program, editor, second build or sanitizer
#   peer    a program it compares with or checks by (MLT's melt, ffmpeg)
#   editor  an image editor or its library (GIMP, ImageMagick, ...)
#   race    a race's window widened by a preloaded delay
#   fuzz    a libFuzzer run (BOINGLE_FUZZ builds only)
# `make check` runs the quick and race ones.

# boingle_add_test(NAME SOURCES ... LIBS ... [DEFINITIONS ...] [LABEL label]
#                  [CASES label=filter ...] [LEFT_OUT label ...])
# A GoogleTest executable whose cases are registered with CTest one by one,
# with the label LABEL (quick when none is given), except the cases that a
# CASES filter picks, which get that filter's label. A filter is GoogleTest's
# own (--gtest_filter): patterns of SUITE.CASE separated by colons, where
# parameterised cases read PREFIX/SUITE.CASE/VALUE. The cases of a LEFT_OUT
# label are registered disabled: CTest lists them as not run (what they need
# is missing here).
function(boingle_add_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS;DEFINITIONS;CASES;LEFT_OUT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_main)
  target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  if(NOT T_LABEL)
    set(T_LABEL quick)
  endif()
  set(picked "")
  foreach(case IN LISTS T_CASES)
    string(FIND "${case}" "=" at)
    if(at LESS 1)
      message(FATAL_ERROR "boingle_add_test(${name}): CASES wants label=filter, not \"${case}\"")
    endif()
    string(SUBSTRING "${case}" 0 ${at} label)
    math(EXPR after "${at} + 1")
    string(SUBSTRING "${case}" ${after} -1 filter)
    set(disabled FALSE)
    if(label IN_LIST T_LEFT_OUT)
      set(disabled TRUE)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 TEST_PREFIX "${name}." TEST_FILTER "${filter}"
                         PROPERTIES TIMEOUT ${BOINGLE_TEST_TIMEOUT} LABELS ${label} DISABLED ${disabled})
    list(APPEND picked "${filter}")
  endforeach()
  set(rest "*")
  if(picked)
    list(JOIN picked ":" excluded)
    set(rest "*-${excluded}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 TEST_PREFIX "${name}." TEST_FILTER "${rest}"
                       PROPERTIES TIMEOUT ${BOINGLE_TEST_TIMEOUT} LABELS ${T_LABEL})
endfunction()

# boingle_add_fuzz(NAME SOURCE file LIBS ... CORPUS dir... [DICT file])
# Every build compiles the fuzz entry point with a replay driver and runs it
# under CTest over the seed and regression inputs in the CORPUS directories and
# a fixed set of damaged copies of each; a BOINGLE_FUZZ build links it with
# libFuzzer instead and registers a CTest run of it (label "fuzz") for
# BOINGLE_FUZZ_SECONDS (60 by default), see fuzz/run_fuzz.sh.
function(boingle_add_fuzz name)
  cmake_parse_arguments(F "" "SOURCE;DICT" "LIBS;CORPUS" ${ARGN})
  set(corpora)
  foreach(dir IN LISTS F_CORPUS)
    if(EXISTS ${dir})
      list(APPEND corpora ${dir})
    endif()
  endforeach()
  if(BOINGLE_FUZZ)
    add_executable(${name} ${F_SOURCE})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(boingle_fuzz_targets ${name})
    set(dict)
    if(F_DICT)
      set(dict -dict=${F_DICT})
    endif()
    add_test(NAME fuzz.${name}
             COMMAND ${PROJECT_SOURCE_DIR}/fuzz/run_fuzz.sh $<TARGET_FILE:${name}> ${CMAKE_BINARY_DIR} ${dict}
                     ${corpora})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
  else()
    add_executable(${name}_replay ${F_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
    add_test(NAME fuzz_replay.${name} COMMAND ${name}_replay ${corpora})
    set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS quick)
  endif()
endfunction()

# Debian 12's dpkg-buildflags, even with hardening=+all, gives neither stack
# clash protection nor control-flow protection (dpkg 1.22 adds them), which
# hardening-check looks for in every program of the package. Control-flow
# protection is x86's: every object compiled here carries its IBT and SHSTK
# marks, but Debian 12's C library start files (Scrt1.o, crti.o, crtn.o)
# carry none, so the linker would leave the program unmarked; -z ibt and
# -z shstk mark it all the same. Debian 12's C library turns neither on at
# run time.
if(BOINGLE_DEBIAN_PACKAGE)
  include(CheckCXXCompilerFlag)
  check_cxx_compiler_flag(-fstack-clash-protection have_stack_clash_protection)
  if(have_stack_clash_protection)
    add_compile_options(-fstack-clash-protection)
  endif()
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64|i.86)$")
    add_compile_options(-fcf-protection)
    add_link_options(-Wl,-z,ibt -Wl,-z,shstk)
  endif()
endif()

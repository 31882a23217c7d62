# SPDX-License-Identifier: MIT
# Wraps the CMake project. `make demo` and `make test` install what is
# missing, configure, build and run.

JOBS ?= $(shell nproc)
CMAKE_CONFIGURE = cmake -S . -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBOINGLE_WERROR=ON
# Cases without a timeout of their own get the same as the GoogleTest ones.
CTEST = ctest --output-on-failure --timeout 300 -j $(JOBS)

.PHONY: all deps deps-test deps-package build build-tests build-32 build-san build-tsan build-fuzz build-package demo
.PHONY: check test test-64 test-32 test-san test-tsan test-fuzz test-package-build test-package test-format fuzz install clean uninstall package

# `make install PREFIX=/usr DESTDIR=/tmp/stage`; DESTDIR is read from the environment too.
PREFIX ?= /usr/local

all: build

# What building needs; deps-test adds what the tests and the demo need.
deps:
	scripts/install-deps.sh

deps-test:
	scripts/install-deps.sh --test

# deps and what dpkg-buildpackage and debhelper need, for `make package`.
deps-package:
	scripts/install-deps.sh --package

# The programs and their pages.
build: deps
	$(CMAKE_CONFIGURE) -B build -DBUILD_TESTING=OFF
	cmake --build build -j $(JOBS)

# The same build directory with the tests and fuzz replayers as well.
build-tests: deps-test
	$(CMAKE_CONFIGURE) -B build -DBUILD_TESTING=ON
	cmake --build build -j $(JOBS)

# The programs that link only the system library (and libpng), as 32-bit x86
# binaries.
build-32: deps-test
	$(CMAKE_CONFIGURE) -B build-32 -DBOINGLE_SYSTEM_ONLY=ON \
	  -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32
	cmake --build build-32 -j $(JOBS)

build-san: deps-test
	$(CMAKE_CONFIGURE) -B build-san -DBOINGLE_SANITIZE=ON
	cmake --build build-san -j $(JOBS)

# A build like the Debian package's (debian/rules): the flags of
# dpkg-buildflags with every hardening feature and those it lacks, installed
# under /usr, with the tests, which make test-package-build runs.
PACKAGE_FLAGS = export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
  cppflags=$$(dpkg-buildflags --get CPPFLAGS); \
  cflags=$$(dpkg-buildflags --get CFLAGS); cxxflags=$$(dpkg-buildflags --get CXXFLAGS); \
  ldflags=$$(dpkg-buildflags --get LDFLAGS)
build-package: deps-test
	$(PACKAGE_FLAGS); cmake -S . -B build-package -DCMAKE_BUILD_TYPE=None -DBOINGLE_WERROR=ON \
	  -DBOINGLE_DEBIAN_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_C_FLAGS="$$cppflags $$cflags" -DCMAKE_CXX_FLAGS="$$cppflags $$cxxflags" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$$ldflags" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$$ldflags"
	cmake --build build-package -j $(JOBS)

demo: deps-test build
	scripts/demo.sh build

# The archive tools, whose extractor writes members side by side, with
# ThreadSanitizer: a build of its own, as it cannot share one with ASan.
build-tsan: deps-test
	$(CMAKE_CONFIGURE) -B build-tsan -DBOINGLE_THREAD_SANITIZE=ON -DBOINGLE_COMPONENTS=archive
	cmake --build build-tsan -j $(JOBS)

test-64: build-tests
	cd build && $(CTEST)

# The developer's quick loop: the 64-bit build and its tests labelled quick,
# which need no peer program, editor, second build or sanitizer, and those
# labelled race, which widen a race with a preloaded delay in seconds; at the
# end, what it left out. `make test` is the full run.
LEFT_OUT_LABELS = peer editor
check: build-tests
	@cd build && { $(CTEST) -L '^(quick|race)$$'; status=$$?; \
	  left=; for label in $(LEFT_OUT_LABELS); do \
	    left="$$left$$(ctest -N -L "^$$label$$" | sed -n 's/^Total Tests: //p') $$label, "; \
	  done; \
	  echo "make check left out the tests labelled $${left}the 32-bit, sanitizer, fuzz and package builds"; \
	  echo "and the format check; make test runs them all"; \
	  exit $$status; }

test-32: build-32
	cd build-32 && $(CTEST)

test-san: build-san
	cd build-san && ASAN_OPTIONS=detect_leaks=1 $(CTEST)

# halt_on_error: a race fails the case that ran into it.
test-tsan: build-tsan
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 $(CTEST) -R '^archive_|^extract_|^common'

# The tests on the package's own build.
test-package-build: build-package
	cd build-package && $(CTEST)

# The packages: their contents and dependencies, lintian, the hardening of
# their programs, each program run from a scratch root they are unpacked
# into, and a second build from `git archive` under another umask that gives
# the same bytes.
test-package: package deps-test
	tests/packaging/check_package.sh build-deb

# Every tracked C++ file as clang-format lays it out.
test-format: deps-test
	scripts/check-format.sh

test: test-64 test-32 test-san test-tsan test-fuzz test-package-build test-package test-format

# Coverage-guided fuzzing of the file readers, built with clang in build-fuzz/.
# `make fuzz` runs every target for FUZZ_SECONDS; `make test` runs each for
# FUZZ_TEST_SECONDS on its corpus. New inputs and findings stay in build-fuzz/.
FUZZ_SECONDS ?= 60
FUZZ_TEST_SECONDS ?= 5
FUZZ_CTEST = ctest --output-on-failure -L fuzz -j $(JOBS)

build-fuzz: deps-test
	CC=clang CXX=clang++ $(CMAKE_CONFIGURE) -B build-fuzz -DBOINGLE_FUZZ=ON \
	  -DBOINGLE_COMPONENTS="sheet_converter;archive"
	cmake --build build-fuzz -j $(JOBS) --target boingle_fuzz_targets

fuzz: build-fuzz
	cd build-fuzz && BOINGLE_FUZZ_SECONDS=$(FUZZ_SECONDS) $(FUZZ_CTEST) --timeout $$(( $(FUZZ_SECONDS) + 300 ))

test-fuzz: build-fuzz
	cd build-fuzz && BOINGLE_FUZZ_SECONDS=$(FUZZ_TEST_SECONDS) $(FUZZ_CTEST) --timeout $$(( $(FUZZ_TEST_SECONDS) + 300 ))

install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# Removes what the last `make install` listed in build/install_manifest.txt.
uninstall:
	DESTDIR="$(DESTDIR)" scripts/uninstall.sh build/install_manifest.txt

# The Debian packages, built by dpkg-buildpackage from a clean copy of the
# tree in build-deb/, where the .debs land.
package: deps-package
	DEB_BUILD_OPTIONS="parallel=$(JOBS)" scripts/build-package.sh build-deb

clean:
	rm -rf build build-32 build-san build-tsan build-fuzz build-package build-deb demo-output bench-output

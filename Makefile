# SPDX-License-Identifier: MIT
# Wraps the CMake project. `make demo` and `make test` install what is
# missing, configure, build and run.

JOBS ?= $(shell nproc)
CMAKE_CONFIGURE = cmake -S . -DCMAKE_BUILD_TYPE=RelWithDebInfo
CTEST = ctest --output-on-failure --timeout 900 -j $(JOBS)

.PHONY: all deps build build-32 build-san build-fuzz demo test test-64 test-32 test-san test-fuzz fuzz install clean
.PHONY: uninstall package test-package

# `make install PREFIX=/usr DESTDIR=/tmp/stage`; DESTDIR is read from the environment too.
PREFIX ?= /usr/local

all: build

deps:
	scripts/install-deps.sh

build: deps
	$(CMAKE_CONFIGURE) -B build
	cmake --build build -j $(JOBS)

# The programs that link only the system library, as 32-bit x86 binaries.
build-32: deps
	$(CMAKE_CONFIGURE) -B build-32 -DBOINGLE_SYSTEM_ONLY=ON \
	  -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32
	cmake --build build-32 -j $(JOBS)

build-san: deps
	$(CMAKE_CONFIGURE) -B build-san -DBOINGLE_SANITIZE=ON
	cmake --build build-san -j $(JOBS)

demo: build
	scripts/demo.sh build

test-64: build
	cd build && $(CTEST)

test-32: build-32
	cd build-32 && $(CTEST)

test-san: build-san
	cd build-san && ASAN_OPTIONS=detect_leaks=1 $(CTEST)

# Builds the Debian package, unpacks it into a scratch root and runs the
# programs from there.
test-package: package
	tests/packaging/check_package.sh build/package

test: test-64 test-32 test-san test-fuzz test-package

# Coverage-guided fuzzing of the file readers, built with clang in build-fuzz/.
# `make fuzz` runs every target for FUZZ_SECONDS; `make test` runs each for
# FUZZ_TEST_SECONDS on its corpus. New inputs and findings stay in build-fuzz/.
FUZZ_SECONDS ?= 60
FUZZ_TEST_SECONDS ?= 5
FUZZ_CTEST = ctest --output-on-failure -L fuzz -j $(JOBS)

build-fuzz: deps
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

# A Debian package of the programs and their manual pages, in build/package/.
package: build
	rm -rf build/package
	cd build && cpack -B package

clean:
	rm -rf build build-32 build-san build-fuzz demo-output bench-output

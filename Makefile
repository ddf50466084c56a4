# make run   installs what is missing, builds and starts the program
# make test  installs what is missing, builds and runs every test (the logic
#            also cross-built for Windows and run under Wine)
# make package  builds the Debian package build/rongfan_*.deb
BUILD       ?= build
ASAN_BUILD  ?= build-asan
MINGW_BUILD ?= build-mingw
JOBS        ?= $(shell nproc)

.PHONY: all deps build test test-windows run bench package clean

all: build

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	      -DRONGFAN_LOGIC_ONLY=ON -DRONGFAN_SANITIZE=ON -DRONGFAN_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -L logic
	$(MAKE) test-windows

# The logic and its tests for 64-bit Windows, run under Wine (label "wine").
test-windows:
	@if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 && \
	    { command -v wine64 >/dev/null 2>&1 || [ -x /usr/lib/wine/wine64 ]; }; then \
	  set -e; \
	  cmake -S . -B $(MINGW_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRONGFAN_LOGIC_ONLY=ON -DRONGFAN_BENCH=OFF \
	        -DRONGFAN_WARNINGS_AS_ERRORS=ON; \
	  cmake --build $(MINGW_BUILD) -j $(JOBS); \
	  ctest --test-dir $(MINGW_BUILD) --output-on-failure -V -L wine; \
	else \
	  echo "No MinGW-w64 or wine64 here: the Windows build is left out."; \
	fi

run: build
	bash scripts/run.sh $(BUILD)

package: build
	cd $(BUILD) && cpack

bench: build
	./$(BUILD)/redraw_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(MINGW_BUILD)

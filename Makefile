# make run   installs what is missing, builds and starts the program
# make test  installs what is missing, builds and runs every test
# make package  builds the Debian package build/rongfan_*.deb
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)

.PHONY: all deps build test run bench package clean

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

run: build
	bash scripts/run.sh $(BUILD)

package: build
	cd $(BUILD) && cpack

bench: build
	./$(BUILD)/redraw_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# Thin wrapper around CMake + Ninja. Every binary lands in build/bin/.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
# -Werror: a warning fails make test and CI. make run, make test and the rest
# configure BUILD_DIR alike, so that none of them compiles again what another
# compiled; WERROR=OFF where a newer compiler warns. A plain cmake build
# (a packager's) only warns.
WERROR ?= ON
JOBS ?= $(shell nproc)
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
SANITIZE_DIR ?= build-sanitize
TSAN_DIR ?= build-tsan

.PHONY: all deps configure build test sanitize tsan run install bench bench-keys fuzz clean

all: build

deps:
	scripts/install-deps

# Runs every time: it is quick, and a cache written with other values gets
# this Makefile's again.
configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DONDREL_WERROR=$(WERROR)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Builds what runs (the program, its module and its text-recognition helper;
# no tests) and starts it; it needs an X11 display (X11 or XWayland). The
# package check is one dpkg-query call when nothing is missing. The terminal
# stays with the program until it quits.
run:
	@if [ -z "$$DISPLAY" ]; then echo "make run: no display here (DISPLAY is not set); Ondrel needs an X11 or XWayland session." >&2; exit 1; fi
	@$(MAKE) --no-print-directory configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ondrel
	$(BUILD_DIR)/bin/ondrel

# Builds as the calling user, then installs under /usr/local: directly in a
# root shell, through sudo otherwise (only the copy runs as root).
install: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ondrel
	@if [ "$$(id -u)" -eq 0 ]; then set -x; cmake --install $(BUILD_DIR); \
	else set -x; sudo cmake --install $(BUILD_DIR); fi

# AddressSanitizer + UBSan: any report fails its test. No -Werror here:
# sanitizers make compilers warn falsely, and make test checks the warnings.
sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
		-DONDREL_SANITIZE=ON -DONDREL_WERROR=OFF -DONDREL_BENCH=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest --output-on-failure -j $(JOBS)

# ThreadSanitizer over the tests of threaded code (ctest label "threads"):
# only those are built, and any report fails its test.
tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
		-DONDREL_TSAN=ON -DONDREL_WERROR=OFF -DONDREL_BENCH=OFF
	cmake --build $(TSAN_DIR) -j $(JOBS) --target threaded-tests
	cd $(TSAN_DIR) && ctest --output-on-failure -j $(JOBS) -L threads

bench: build
	$(BUILD_DIR)/bin/ondrel-bench $(BENCH_ARGS)

# Keystroke to paint in the real program against a bare Qt window, on a
# private Xvfb display; prints one table.
bench-keys: build
	$(BUILD_DIR)/bin/ondrel-keybench $(BENCH_ARGS)

# libFuzzer targets need clang; each fuzzer runs FUZZ_SECONDS on its seed corpus.
fuzz:
	scripts/install-deps --fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDREL_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(SANITIZE_DIR) $(TSAN_DIR)

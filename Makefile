# Thin wrapper over CMake. `make run` and `make test` install what is missing first.

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# ccache can cache compiles that use the precompiled wx header only with these relaxed checks.
export CCACHE_SLOPPINESS = pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR = $(CURDIR)
# Paths are relative to the checkout, so another clone's compiles are hits too.
export CCACHE_NOHASHDIR = true

.PHONY: all deps configure build run test bench fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

# Under CI (CI set in the environment) every warning fails the build; elsewhere a newer
# compiler's new warnings stay warnings.
configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DLAPMIRA_WERROR=$(if $(CI),ON,OFF) $(CMAKE_FLAGS)

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the program: the tests are built by `make test`.
run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target lapmira
	$(BUILD_DIR)/bin/lapmira

# GUI tests need a display: every test runs under a private Xvfb server. The benchmark
# programs are compiled with the tests (bench_all) and each runs once in its short mode (ctest
# label bench); `make bench` runs them in full. The fuzz targets replay their seeds and saved
# findings (label fuzz).
# ctest shows nothing of a skipped test: each test program writes why it skipped into SKIPS
# (tests/support/SkipReport.h), and the list is printed once ctest is done.
SKIPS = $(abspath $(BUILD_DIR))/skips
test: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target all bench_all
	@rm -rf $(SKIPS) && mkdir -p $(SKIPS)
	@cd $(BUILD_DIR) && LAPMIRA_SKIP_REPORT=$(SKIPS) xvfb-run -a -s "-screen 0 1600x1000x24" \
		ctest --output-on-failure -j $(JOBS) --timeout 300; rc=$$?; \
	if ls $(SKIPS)/*.txt >/dev/null 2>&1; then echo "Skipped, and why:"; sort $(SKIPS)/*.txt | sed 's/^/  /'; fi; \
	exit $$rc

bench: deps
	@cmake -S . -B $(BUILD_DIR)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLAPMIRA_BUILD_BENCH=ON -DLAPMIRA_BUILD_TESTS=OFF
	@cmake --build $(BUILD_DIR)-bench -j $(JOBS)
	@for b in $(BUILD_DIR)-bench/bin/bench_*; do [ -x "$$b" ] && "$$b"; done; true

# libFuzzer targets with the sanitizers in their own build folder, and their seed corpora
# (build-fuzz/seeds/<target>); run one with fuzz/run.sh <target> [seconds]. `test` only replays
# the seeds and the saved findings, without libFuzzer.
fuzz:
	@bash scripts/install-deps.sh --fuzz
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(BUILD_DIR)-fuzz -G Ninja -DLAPMIRA_BUILD_FUZZ=ON -DLAPMIRA_BUILD_TESTS=OFF
	@cmake --build $(BUILD_DIR)-fuzz --target fuzz_all -j $(JOBS)
	@rm -rf $(BUILD_DIR)-fuzz/seeds && $(BUILD_DIR)-fuzz/bin/fuzz_seeds $(BUILD_DIR)-fuzz/seeds

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-bench

# The project's two commands:
#   make demo   builds the Linux target and runs the demo scenario in zarik-host
#   make test   builds both targets and runs every test, the Windows target's
#               under Wine
# Each installs what is missing on a fresh Debian machine first.
# And two for the shipped module and its speed:
#   make dist    builds the Windows module and gathers what a user needs in
#                $(BUILD)/dist: the .apx (no debug information or symbols) and
#                INSTALL.txt, as a folder and a zip, with their SHA256SUMS
#   make bench   builds the Linux target and runs zarik-host bench: the
#                per-element costs of the commands, their floors, a whole
#                scenario run, peak memory and module load (BENCH_ARGS are
#                passed on, e.g. BENCH_ARGS="--sizes 1000,10000"); then the
#                page of zarik-host serve in headless Chromium on plans of
#                1,000 to 100,000 elements (tests/serve/page_bench.py):
#                page load, request to shown for the small actions and the
#                whole floor's (select all, uppercase all, undo all), the
#                server's peak memory and its memory after a session, in
#                $(BUILD)/page-bench.json beside bench.json
# And two for reliability, on the Linux target:
#   make check-sanitizers   builds it with AddressSanitizer and
#                           UndefinedBehaviorSanitizer and runs every test and
#                           scenario there; any report fails it
#   make fuzz               builds the fuzz targets (clang, libFuzzer) and runs
#                           each for FUZZ_SECONDS (default 60), in parallel
#   make check-valgrind     runs the fault matrix in the Linux build under
#                           valgrind's memcheck, each run with --calls: any
#                           error valgrind reports (a read of memory nobody
#                           wrote, among them) fails its case

BUILD         ?= build
LINUX_BUILD   := $(BUILD)/linux-x86
WINDOWS_BUILD := $(BUILD)/windows-x86
JOBS          ?= $(shell nproc)
CMAKE_CONFIG  := cmake -S . -DCMAKE_BUILD_TYPE=RelWithDebInfo
SANITIZE_BUILD ?= $(BUILD)/linux-x86-sanitize
FUZZ_BUILD     ?= $(BUILD)/linux-x86-fuzz
FUZZ_SECONDS   ?= 60

BENCH_ARGS    ?=

.PHONY: demo test check-sanitizers check-valgrind fuzz dist bench

# Each phase says so as it starts: the first run installs, configures and
# builds for a minute or more before the demo runs.
demo:
	@echo "make demo: installing what is missing (scripts/install-deps.sh)" >&2
	@sh scripts/install-deps.sh
	@echo "make demo: configuring the Linux build in $(LINUX_BUILD)" >&2
	@$(CMAKE_CONFIG) -B $(LINUX_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/linux-x86.cmake >/dev/null
	@echo "make demo: building zarik-host and the module" >&2
	@sh scripts/build-progress.sh $(LINUX_BUILD)/demo-build.log \
	    cmake --build $(LINUX_BUILD) -j $(JOBS) --target zarik-host zarik_module
	@echo "make demo: running examples/demo.json (the trace on standard output, the summary on standard error)" >&2
	$(LINUX_BUILD)/bin/zarik-host run examples/demo.json --out $(BUILD)/demo

test:
	@sh scripts/install-deps.sh
	$(CMAKE_CONFIG) -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86.cmake
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	$(CMAKE_CONFIG) -B $(LINUX_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/linux-x86.cmake \
	    -DZARIK_WINDOWS_BUILD_DIR=$(abspath $(WINDOWS_BUILD))
	cmake --build $(LINUX_BUILD) -j $(JOBS)
	@sh scripts/run-tests.sh $(JOBS) $(LINUX_BUILD) $(WINDOWS_BUILD)

# g++-multilib brings the 32-bit sanitizer runtimes; named here so that they
# are there whatever pulls them in.
check-sanitizers:
	@sh scripts/install-deps.sh lib32asan8 lib32ubsan1
	$(CMAKE_CONFIG) -B $(SANITIZE_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/linux-x86.cmake -DZARIK_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@sh scripts/check-sanitizers.sh $(JOBS) $(SANITIZE_BUILD)

check-valgrind:
	@sh scripts/install-deps.sh valgrind
	@$(CMAKE_CONFIG) -B $(LINUX_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/linux-x86.cmake >/dev/null
	@cmake --build $(LINUX_BUILD) -j $(JOBS) --target zarik-host zarik_module >/dev/null
	/usr/bin/python3 -B tests/faults/run_matrix.py --host $(LINUX_BUILD)/bin/zarik-host \
	    --work $(BUILD)/valgrind-matrix --jobs $(JOBS) --timeout 600 '--run-args=--calls' \
	    '--emulator=valgrind;--quiet;--error-exitcode=99;--num-callers=20'

fuzz:
	@sh scripts/install-deps.sh clang-14 libclang-rt-14-dev
	$(CMAKE_CONFIG) -B $(FUZZ_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/linux-x86-clang.cmake -DZARIK_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	@sh scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS)

dist:
	@sh scripts/install-deps.sh
	@$(CMAKE_CONFIG) -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86.cmake >/dev/null
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target zarik_module >/dev/null
	@sh scripts/make-dist.sh $(WINDOWS_BUILD) $(BUILD)/dist

bench:
	@sh scripts/install-deps.sh
	@$(CMAKE_CONFIG) -B $(LINUX_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/linux-x86.cmake >/dev/null
	@cmake --build $(LINUX_BUILD) -j $(JOBS) --target zarik-host zarik_module >/dev/null
	$(LINUX_BUILD)/bin/zarik-host bench --json $(BUILD)/bench.json $(BENCH_ARGS)
	/usr/bin/python3 -B tests/serve/page_bench.py --host $(LINUX_BUILD)/bin/zarik-host --json $(BUILD)/page-bench.json

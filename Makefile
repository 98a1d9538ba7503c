# The project's two commands:
#   make demo   builds the Linux target and runs the demo scenario in zarik-host
#   make test   builds both targets and runs every test, the Windows target's
#               under Wine
# Each installs what is missing on a fresh Debian machine first.

BUILD         ?= build
LINUX_BUILD   := $(BUILD)/linux-x86
WINDOWS_BUILD := $(BUILD)/windows-x86
JOBS          ?= $(shell nproc)
CMAKE_CONFIG  := cmake -S . -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: demo test

demo:
	@sh scripts/install-deps.sh
	@$(CMAKE_CONFIG) -B $(LINUX_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/linux-x86.cmake >/dev/null
	@cmake --build $(LINUX_BUILD) -j $(JOBS) --target zarik-host zarik_module >/dev/null
	$(LINUX_BUILD)/bin/zarik-host run examples/demo.json --out $(BUILD)/demo

test:
	@sh scripts/install-deps.sh
	$(CMAKE_CONFIG) -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86.cmake
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	$(CMAKE_CONFIG) -B $(LINUX_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/linux-x86.cmake \
	    -DZARIK_WINDOWS_BUILD_DIR=$(abspath $(WINDOWS_BUILD))
	cmake --build $(LINUX_BUILD) -j $(JOBS)
	@sh scripts/run-tests.sh $(JOBS) $(LINUX_BUILD) $(WINDOWS_BUILD)

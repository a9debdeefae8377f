# Two entry points for a fresh Debian 12 machine: `make run` and `make test`.
BUILD := build
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifeq ($(CI),true)
CMAKE_FLAGS += -DQUOBEL_WERROR=ON
endif
JOBS ?= $(shell nproc)

.PHONY: setup configure build manual test run bench format clean package

setup:
	bash scripts/setup

configure: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The HTML manual alone: builds its builder and writes resources/manual.
manual: configure
	cmake --build $(BUILD) --target manual -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The installable program: build/package/bin/quobel with its resources in share/quobel.
package: build
	rm -rf $(BUILD)/package
	cmake --install $(BUILD) --prefix $(BUILD)/package

run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then ./$(BUILD)/quobel; else \
	  echo "no display (DISPLAY and WAYLAND_DISPLAY are unset): running the studio under Xvfb"; \
	  QUOBEL_BUILD=$(BUILD) bash scripts/studio_screenshot $(BUILD)/screenshots/studio.png; fi

bench: build
	bash bench/run

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)

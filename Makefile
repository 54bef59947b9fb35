# Top-level entry points. `make demo` and `make test` do all set-up themselves.

BUILD      ?= build
SAN_BUILD  ?= build-sanitize
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
SUITE_BUILD ?= build-suite
SCALAR_BUILD ?= build-scalar
PRODUCT    ?= 48
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
FUZZ_SECONDS ?= 600

WIN_BUILD  ?= build-windows
WIN_SUITE_BUILD ?= build-windows-suite

.PHONY: deps host-deps configure build demo test test-sanitize test-scalar test-tsan fuzz bench pictures clean suite install-suite suite-test
.PHONY: windows-deps windows-configure windows test-windows suite-windows suite-test-windows installer-windows

deps:
	bash scripts/install-deps.sh

# The LV2 and VST3 hosts the bundles are tested in (Ardour, jalv with a JACK server):
# only the tests need them.
host-deps:
	bash scripts/install-deps.sh hosts

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_PRODUCT_ID=$(PRODUCT) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	bash scripts/demo.sh $(BUILD)

test: build host-deps test-sanitize test-scalar
	cd $(BUILD) && xvfb-run -a ctest --output-on-failure -j $(JOBS)

# The engines with every vector form compiled out: their tests, and every product's
# renders compared bit for bit with the normal build's.
test-scalar: build
	cmake -S . -B $(SCALAR_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_CORE_ONLY=ON -DVESK_SCALAR_ONLY=ON $(CMAKE_ARGS)
	cmake --build $(SCALAR_BUILD) -j $(JOBS)
	cd $(SCALAR_BUILD) && ctest --output-on-failure -j $(JOBS)
	bash scripts/compare-renders.sh $(BUILD)/vesk_render_digest $(SCALAR_BUILD)/vesk_render_digest

# The catalogue and engines, the processor, state, presets, impulse responses and
# vesk-render, with their tests, under AddressSanitizer and
# UndefinedBehaviorSanitizer. The JUCE modules build as in the normal build.
test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(SAN_BUILD) -j $(JOBS) --target vesk_core_tests vesk_plugin_tests vesk_tool_tests vesk_fuzzers
	cd $(SAN_BUILD) && xvfb-run -a ctest --output-on-failure -j $(JOBS)

# The state, preset and impulse-response tests under ThreadSanitizer, among them
# restores, saves, parameter moves, preset loads and imports racing the audio
# thread, and the editor's readers and the on-screen keyboard against a playing
# processor. Our code is instrumented; JUCE builds as in the normal build.
TSAN_TESTS = StateRace.*:CabinetHandover.*:State.*:PresetFiles.*:ImpulseFiles.*:AudioFileCheck.*:BoundedXml.*:*EditorReadersRace.*:KeyboardQueue.*
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_TSAN=ON $(CMAKE_ARGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target vesk_plugin_tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" xvfb-run -a $(TSAN_BUILD)/vesk_plugin_tests --gtest_filter='$(TSAN_TESTS)'

# libFuzzer over state restore, preset load and impulse-response import, one after
# the other for FUZZ_SECONDS each, in a clang build (JUCE's readers instrumented
# too). Inputs found go to $(FUZZ_BUILD)/fuzz-corpus, failures to $(FUZZ_BUILD)/fuzz-findings.
fuzz:
	bash scripts/install-deps.sh fuzz
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVESK_SANITIZE=ON -DVESK_FUZZ=ON $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target vesk_fuzzers
	bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	$(BUILD)/vesk-bench $(IDS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(SUITE_BUILD) $(SCALAR_BUILD) $(WIN_BUILD) $(WIN_SUITE_BUILD) out dist

# Pictures of every product's editor, into out/editor/.
pictures: build
	bash scripts/editor-pictures.sh $(BUILD)

# Every product 2 to 62 in VST3 and LV2 from one configure, collected into dist/.
suite: deps
	cmake -S . -B $(SUITE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_SUITE=ON $(CMAKE_ARGS)
	cmake --build $(SUITE_BUILD) -j $(JOBS) --target vesk_suite

# Copies the suite's bundles where Linux hosts look for them.
install-suite: suite
	mkdir -p $(HOME)/.vst3 $(HOME)/.lv2
	cp -R dist/vst3/. $(HOME)/.vst3/
	cp -R dist/lv2/. $(HOME)/.lv2/

# Checks every bundle of the suite as hosts see it.
suite-test: suite host-deps
	cmake --build $(SUITE_BUILD) -j $(JOBS)
	cd $(SUITE_BUILD) && xvfb-run -a ctest --output-on-failure -L suite

# Windows x64, cross-built with Debian's MinGW-w64 and run under Wine. The script
# installs the toolchain, Wine, NSIS and the cross-built libraries, skipping what is there.
WIN_CMAKE = cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake $(CMAKE_ARGS)

windows-deps:
	JOBS=$(JOBS) bash scripts/install-windows-deps.sh

windows-configure: windows-deps
	$(WIN_CMAKE) -S . -B $(WIN_BUILD) -DVESK_PRODUCT_ID=$(PRODUCT) -DVESK_LINUX_RENDER=$(abspath $(BUILD))/vesk-render

# The product's VST3 and Standalone, vesk-render.exe, vesk-bench.exe and the test programs.
windows: windows-configure
	cmake --build $(WIN_BUILD) -j $(JOBS)

# The test programs under Wine (the editor's under Xvfb), the module's imports and
# exports, and the Windows renders compared bit for bit with the Linux build's: product
# 48 through vesk-render, every product's engine through the render digest.
# Builds only what these need: no Standalone, no benchmark.
WIN_TEST_TARGETS = vesk_core_tests vesk_plugin_tests vesk_editor_tests vesk_tool_tests vesk_fuzzers vesk_render_digest
test-windows: configure windows-configure
	cmake --build $(BUILD) -j $(JOBS) --target vesk-render vesk_render_digest
	cmake --build $(WIN_BUILD) -j $(JOBS) --target $(WIN_TEST_TARGETS)
	cd $(WIN_BUILD) && xvfb-run -a ctest --output-on-failure -j $(JOBS)

# Every product 2 to 62 as a Windows VST3 bundle, into dist/windows/vst3.
suite-windows: windows-deps
	$(WIN_CMAKE) -S . -B $(WIN_SUITE_BUILD) -DVESK_SUITE=ON -DVESK_SUITE_DIST=$(CURDIR)/dist/windows
	cmake --build $(WIN_SUITE_BUILD) -j $(JOBS) --target vesk_suite

# Every product's Windows bundle renders under Wine what its Linux bundle renders.
suite-test-windows: suite suite-windows configure
	cmake --build $(BUILD) -j $(JOBS) --target vesk-render
	$(WIN_CMAKE) -S . -B $(WIN_SUITE_BUILD) -DVESK_LINUX_RENDER=$(abspath $(BUILD))/vesk-render -DVESK_LINUX_SUITE_DIST=$(CURDIR)/dist
	cmake --build $(WIN_SUITE_BUILD) -j $(JOBS) --target vesk_suite_match_tests
	cd $(WIN_SUITE_BUILD) && xvfb-run -a ctest --output-on-failure -L suite

# The suite's Windows installer (NSIS), proved under Wine: a silent install puts every
# bundle into the standard VST3 folder, where each loads, and the registered
# uninstaller removes them; a silent install of chosen products installs those alone.
installer-windows: suite-windows
	cmake --build $(WIN_SUITE_BUILD) -j $(JOBS) --target vesk-render
	bash scripts/make-windows-installer.sh dist/windows/vst3 dist/windows/Vesk-Suite-x64.exe
	bash scripts/check-windows-installer.sh dist/windows/Vesk-Suite-x64.exe dist/windows/vst3 $(WIN_SUITE_BUILD)/wine/installer $(WIN_SUITE_BUILD)/vesk-render.exe

# Top-level entry points. `make demo` and `make test` do all set-up themselves.

BUILD      ?= build
SAN_BUILD  ?= build-sanitize
SUITE_BUILD ?= build-suite
PRODUCT    ?= 48
JOBS       ?= 2
CMAKE_ARGS ?=

.PHONY: deps configure build demo test test-sanitize bench pictures clean suite install-suite suite-test

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_PRODUCT_ID=$(PRODUCT) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	bash scripts/demo.sh $(BUILD)

test: build test-sanitize
	cd $(BUILD) && xvfb-run -a ctest --output-on-failure -j $(JOBS)

# The JUCE-free catalogue and engines, and their tests, under AddressSanitizer and
# UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVESK_CORE_ONLY=ON -DVESK_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/vesk-bench $(IDS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(SUITE_BUILD) out dist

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
suite-test: suite
	cmake --build $(SUITE_BUILD) -j $(JOBS)
	cd $(SUITE_BUILD) && xvfb-run -a ctest --output-on-failure -L suite

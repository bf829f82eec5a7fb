# Convenience front end over CMake. `make run` builds and opens the viewer (only what it needs),
# `make test` builds and runs every test (normal, sanitizer and viewer-less builds, then the
# fuzzers); both install missing packages first.
LENS ?= lenses/nikkor_85mm_f1.4_US4396256.lens
# Options for the viewer, before the lens: make run ARGS='--glass NAME=INDEX' LENS=lens.zmx
ARGS ?=
JOBS ?= $(shell nproc)
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
NOVIEWER_DIR ?= build-noviewer
FUZZ_SECONDS ?= 60
ZMX_FUZZ_SECONDS ?= 30
# -noreset: by default the X server resets whenever its last client disconnects, and a program
# that connects during the reset (the next test's window) is refused with "failed to open display".
XVFB := xvfb-run -a -s "-screen 0 1280x1024x24 -noreset"

.PHONY: all viewer-deps viewer deps test-deps build build-sanitize build-fuzz build-noviewer run \
    test test-normal test-sanitize test-noviewer test-fuzz fuzz fuzz-zmx bench clean screenshot

all: build

viewer-deps:
	@scripts/install-deps.sh viewer

deps:
	@scripts/install-deps.sh build

test-deps:
	@scripts/install-deps.sh test

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-sanitize: test-deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DKAVOPTIC_SANITIZE=ON \
	    -DKAVOPTIC_BUILD_BENCHMARKS=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

# The viewer alone: its packages, and only its target (the tests and benchmarks are configured only
# when their libraries are installed).
viewer: viewer-deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS) --target kavoptic

run: viewer
	./$(BUILD_DIR)/app/kavoptic $(ARGS) $(LENS)

# Every test of both builds runs against one virtual X display that this target starts; the
# build without the viewer is configured, built and tested; then the lens-file fuzzer runs for
# $(FUZZ_SECONDS) seconds and fails the target on any finding.
test: test-normal test-sanitize test-noviewer test-fuzz

test-normal: test-deps build
	$(XVFB) ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

test-sanitize: build-sanitize
	$(XVFB) ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# The core, kavoptic-report, their tests and the lens benchmarks without the viewer: no GL or GLUT
# target is made, and nothing needs an X display. Unoptimised, which compiles fastest.
build-noviewer: test-deps
	cmake -S . -B $(NOVIEWER_DIR) -DCMAKE_BUILD_TYPE=Debug -DKAVOPTIC_BUILD_VIEWER=OFF
	cmake --build $(NOVIEWER_DIR) -j $(JOBS)

test-noviewer: build-noviewer
	ctest --test-dir $(NOVIEWER_DIR) --output-on-failure -j $(JOBS)

# The fuzzer: clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer; core only.
build-fuzz: test-deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DKAVOPTIC_BUILD_FUZZERS=ON -DKAVOPTIC_BUILD_VIEWER=OFF -DBUILD_TESTING=OFF \
	    -DKAVOPTIC_BUILD_BENCHMARKS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS)

# Seeds: the bundled lenses, the test fixtures and the inputs found so far. New corpus entries go
# to $(FUZZ_DIR)/corpus, a crashing input to $(FUZZ_DIR)/crash-*: copy it to tests/fixtures/fuzz.
FUZZ_RUN = mkdir -p $(FUZZ_DIR)/corpus && ./$(FUZZ_DIR)/fuzz/lens_file_fuzz \
    -dict=fuzz/lens.dict -max_len=4096 -timeout=20 -artifact_prefix=$(FUZZ_DIR)/ \
    $(FUZZ_DIR)/corpus lenses tests/fixtures

# The .zmx import's fuzzer: seeds are the .zmx fixtures (real files among them) and the inputs
# found so far, in $(FUZZ_DIR)/zmx-corpus.
ZMX_FUZZ_RUN = mkdir -p $(FUZZ_DIR)/zmx-corpus && ./$(FUZZ_DIR)/fuzz/zmx_file_fuzz \
    -dict=fuzz/zmx.dict -max_len=16384 -timeout=20 -artifact_prefix=$(FUZZ_DIR)/zmx- \
    $(FUZZ_DIR)/zmx-corpus tests/fixtures/zmx

test-fuzz: build-fuzz
	$(FUZZ_RUN) -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1
	$(ZMX_FUZZ_RUN) -max_total_time=$(ZMX_FUZZ_SECONDS) -print_final_stats=1

# The longer run: make fuzz FUZZ_HOURS=8 (default 1 hour) on every core.
FUZZ_HOURS ?= 1
fuzz: build-fuzz
	$(FUZZ_RUN) -max_total_time=$$(( $(FUZZ_HOURS) * 3600 )) -fork=$(JOBS) -print_final_stats=1

# The same for the .zmx import: make fuzz-zmx FUZZ_HOURS=8.
fuzz-zmx: build-fuzz
	$(ZMX_FUZZ_RUN) -max_total_time=$$(( $(FUZZ_HOURS) * 3600 )) -fork=$(JOBS) -print_final_stats=1

# The benchmarks, the frame ones against a virtual X display.
bench: test-deps build
	$(XVFB) ./$(BUILD_DIR)/bench/kavoptic_bench

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(NOVIEWER_DIR)

# A PNG of the viewer on $(LENS), made in a virtual X display: make screenshot SHOT=out.png;
# KEYS names keys (xdotool key names) pressed before the shot, e.g. KEYS=a for the analysis panel.
SHOT ?= docs/screenshot.png
KEYS ?=
screenshot: test-deps build
	scripts/screenshot.sh ./$(BUILD_DIR)/app/kavoptic $(LENS) $(SHOT) $(KEYS)

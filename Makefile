# Convenience front end over CMake. `make run` builds and opens the viewer, `make test` builds
# and runs every test (normal and sanitizer builds); both install missing packages first.
LENS ?= lenses/nikkor_85mm_f1.4_US4396256.lens
JOBS ?= $(shell nproc)
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
XVFB := xvfb-run -a -s "-screen 0 1280x1024x24"

.PHONY: all deps test-deps build build-sanitize run test test-normal test-sanitize bench clean screenshot

all: build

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

run: build
	./$(BUILD_DIR)/app/kavoptic $(LENS)

# Every test of both builds runs against one virtual X display that this target starts.
test: test-normal test-sanitize

test-normal: test-deps build
	$(XVFB) ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

test-sanitize: build-sanitize
	$(XVFB) ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)

# A PNG of the viewer on $(LENS), made in a virtual X display: make screenshot SHOT=out.png
SHOT ?= docs/screenshot.png
screenshot: test-deps build
	scripts/screenshot.sh ./$(BUILD_DIR)/app/kavoptic $(LENS) $(SHOT)

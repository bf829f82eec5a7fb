#!/usr/bin/env bash
# Installs the Debian packages that are missing for a purpose: "viewer" (compile and run the
# viewer alone, what `make run` needs), "build" (every program, the tests and the benchmarks) or
# "test" (also the test tools: a virtual X display, input and screenshot tools, an SVG
# rasteriser, the fuzzer runtime and the symbolizer that gives a sanitizer's report its function
# names). Uses sudo when not run as root; without root and without sudo
# it says what to install and stops. Does nothing when all are present.
set -euo pipefail

viewer_packages=(g++ make cmake freeglut3-dev libglu1-mesa-dev libgl-dev libpng-dev libx11-dev)
build_packages=("${viewer_packages[@]}" nlohmann-json3-dev libgtest-dev libgmock-dev
    libbenchmark-dev)
test_packages=(xvfb xauth xdotool x11-apps imagemagick librsvg2-bin clang libclang-rt-14-dev
    llvm-14)

case "${1:-build}" in
    viewer) wanted=("${viewer_packages[@]}") ;;
    build) wanted=("${build_packages[@]}") ;;
    test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
    *) echo "usage: $0 viewer|build|test" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "These Debian packages are missing: ${missing[*]}" >&2
        echo "You are not root and sudo is not installed. As root, run:" >&2
        echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
        echo "then run this again." >&2
        exit 1
    fi
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

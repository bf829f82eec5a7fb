#!/usr/bin/env bash
# Installs the Debian packages that are missing for a purpose: "build" (compile and run the
# viewer) or "test" (also the test tools: a virtual X display, input and screenshot tools, the
# fuzzer runtime). Uses sudo when not run as root. Does nothing when all are present.
set -euo pipefail

build_packages=(g++ make cmake freeglut3-dev libglu1-mesa-dev libgl-dev nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev)
test_packages=(xvfb xauth xdotool x11-apps imagemagick clang libclang-rt-14-dev)

case "${1:-build}" in
    build) wanted=("${build_packages[@]}") ;;
    test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
    *) echo "usage: $0 build|test" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

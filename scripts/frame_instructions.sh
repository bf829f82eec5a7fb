#!/usr/bin/env bash
# Instructions of one viewer frame on the bundled lens, counted by callgrind: the frame benchmark
# draws 10 and then 30 frames under valgrind, counting only inside its loop (Display() and the
# glFinish() that waits for the frame to be drawn); the difference divided by 20 is one frame
# without the first frame's start-up costs. With LP_NUM_THREADS=0 in
# the environment Mesa rasterises on the drawing thread and that work is counted too.
#   [LP_NUM_THREADS=0] scripts/frame_instructions.sh [kavoptic_bench binary]
# (needs valgrind and xvfb-run)
set -euo pipefail
bench=${1:-build/bench/kavoptic_bench}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
count() {
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
        valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*BM_DisplayFrame(*' \
        "$bench" --benchmark_filter="BM_DisplayFrame_$1Frames" >/dev/null 2>&1
    sed -n 's/^summary: //p; s/^totals: //p' "$out" | head -n 1
}
ten=$(count 10)
thirty=$(count 30)
echo "$(( (thirty - ten) / 20 )) instructions per frame"

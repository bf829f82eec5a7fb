#!/usr/bin/env bash
# Instructions of one viewer frame, counted by callgrind, for the empty frame (clear and swap),
# the bundled 85 mm lens's frame, the same with the analysis panel, and the 22-row
# Micro-Nikkor's frame: the frame benchmark draws 10 and then 30 frames of each under valgrind,
# counting only inside the benchmark (Display() and the glFinish() that waits for the frame to
# be drawn); the difference divided by 20 is one frame without the first frame's start-up costs.
# Mesa rasterises on the drawing thread (LP_NUM_THREADS=0 unless set otherwise), so that its
# work is counted too, and compiles every shader afresh in each run (MESA_SHADER_CACHE_DISABLE):
# with its shader cache, the second run would skip compilations the first one paid for, and the
# difference would come out negative.
#   scripts/frame_instructions.sh [kavoptic_bench binary]
# XVFB overrides the virtual display's command (default: xvfb-run -a with a 24-bit screen).
# (needs valgrind and xvfb-run)
set -euo pipefail
bench=${1:-build/bench/kavoptic_bench}
xvfb=${XVFB:-'xvfb-run -a -s "-screen 0 1280x1024x24 -noreset"'}
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
export MESA_SHADER_CACHE_DISABLE=true
out=$(mktemp)
trap 'rm -f "$out"' EXIT
count() {  # benchmark function, frames
    eval "$xvfb valgrind --tool=callgrind --callgrind-out-file='$out'" \
        "--toggle-collect='*$1(*' '$bench' --benchmark_filter='^$1_$2Frames/'" \
        ">/dev/null 2>&1"
    sed -n 's/^summary: //p; s/^totals: //p' "$out" | head -n 1
}
for benchmark in BM_EmptyFrame BM_DisplayFrame BM_DisplayFrameWithAnalysisPanel \
    BM_DisplayFrameMicroNikkor; do
    ten=$(count "$benchmark" 10)
    thirty=$(count "$benchmark" 30)
    printf '%-34s %12d instructions per frame\n' "$benchmark" $(((thirty - ten) / 20))
done

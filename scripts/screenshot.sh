#!/usr/bin/env bash
# Opens the viewer on a lens in a virtual X display, optionally sends it keys, and saves the
# window (770 by 480) as a PNG.
#   scripts/screenshot.sh <kavoptic binary> <lens file> <out.png> [xdotool key names...]
set -euo pipefail
if [ $# -lt 3 ]; then
    echo "usage: $0 <kavoptic binary> <lens file> <out.png> [keys...]" >&2
    exit 2
fi
if [ -z "${KAVOPTIC_IN_XVFB:-}" ]; then
    exec env KAVOPTIC_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi
viewer=$1 lens=$2 out=$3
shift 3

log=$(mktemp)
"$viewer" "$lens" >"$log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -f "$log"' EXIT

wid=$(timeout 20 xdotool search --sync --name '^kavoptic$' | head -n 1) || {
    echo "no kavoptic window appeared:" >&2
    cat "$log" >&2
    exit 1
}
xdotool windowmove --sync "$wid" 0 0
# Focus follows the pointer. Not --sync: it waits for the pointer to change place, and never
# returns if the pointer is already there.
xdotool mousemove --window "$wid" 385 240
for key in "$@"; do
    xdotool key --clearmodifiers "$key"
done
sleep 0.5
import -window root -crop 770x480+0+0 +repage "$out"
echo "wrote $out"

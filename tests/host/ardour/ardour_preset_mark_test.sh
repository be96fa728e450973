#!/usr/bin/env bash
# A factory program of the built VST3 picked from Ardour's preset menu
# (headless Ardour 7) leaves Ardour's preset unmodified: the saved session
# marks no plug-in as changed since its preset, neither on the track whose
# program was picked nor on a track whose plug-in was never touched. Opened
# in a new process, the session keeps the picked program unmarked, and what
# the plug-in tells Ardour after the opening marks nothing: every track's mark
# is what Ardour itself made of the session at once. (Ardour 7.3 marks a VST3
# that has no preset of its own when it opens a session: it hands each saved
# control value to the plug-in, which marks it, and reads the saved mark back
# only for a plug-in with a preset.) Ardour marks a preset as soon as the
# plug-in tells it of a value as the user's edit.
# Arguments: the built VST3 bundle.
set -euo pipefail

format=VST3
bundle="$1"
here="$(cd "$(dirname "$0")" && pwd)"

# A process takes a few seconds; a frozen one is ended after this.
export VLK_ARDOUR_TIMEOUT=120
source "$here/ardour_common.sh"
command -v python3 >/dev/null || { echo "python3 is not installed"; exit 1; }

program="Drum Bus - Deep Control"

run_stage() {
    local stage="$1"
    VLK_STAGE="$stage" VLK_SESSION_DIR="$work/session" VLK_PLUGIN_ID="$plugin_id" VLK_PROGRAM="$program" \
    VLK_SETTLE_CYCLES=24 VLK_DONE_FILE="$work/$stage.done" \
        run_ardour "$here/preset_mark.lua" "$work/$stage.done" "clear_$stage"
    [ -e "$work/$stage.done" ] || { echo "Ardour did not finish the $stage stage"; exit 1; }
}
clear_pick() { rm -rf "$work/session" "$work"/pick.*; }
clear_reopen() { rm -f "$work"/reopen.*; }

# Each track's plug-in in a saved snapshot (the session's own by default):
# "track<TAB>preset<TAB>mark".
marks() {
    python3 - "$work/session/${1:-mark}.ardour" <<'EOF'
import sys
import xml.etree.ElementTree as ET

for route in ET.parse(sys.argv[1]).getroot().iter("Route"):
    for node in route.iter():
        mark = node.get("parameter-changed-since-last-preset")
        if mark is not None:
            print(f'{route.get("name")}\t{node.get("last-preset-label", "")}\t{mark}')
EOF
}

failed=0
# Prints the marks of a snapshot; fails the test where a track's plug-in is
# missing or Picked lost its program.
show() {
    local title="$1" found="$2"
    echo "$title (track, Ardour's preset, changed since):"
    echo "$found" | sed 's/^/  /'
    for track in Picked Untouched; do
        grep -q "^$track	" <<< "$found" || { echo "no plug-in of the track $track"; failed=1; }
    done
    grep -q "^Picked	$program	" <<< "$found" || { echo "Ardour does not hold \"$program\" as the preset of Picked"; failed=1; }
}

run_stage pick
picked="$(marks)"
show "after the pick" "$picked"
if awk -F'\t' '$3 != "0" { bad = 1 } END { exit !bad }' <<< "$picked"; then
    echo "Ardour marks a preset as changed after the pick"
    failed=1
fi

# The opening is judged on its own: the session it opens marks nothing,
# whatever the pick left.
sed -i 's/parameter-changed-since-last-preset="1"/parameter-changed-since-last-preset="0"/' "$work/session/mark.ardour"
run_stage reopen
opened="$(marks opened)"
settled="$(marks)"
show "opened, before the plug-in told Ardour anything" "$opened"
show "opened, once the plug-in had told Ardour what the opening changed" "$settled"
grep -q "^Picked	$program	0$" <<< "$settled" || { echo "Ardour marks the picked program as changed after the opening"; failed=1; }
[ "$opened" = "$settled" ] || { echo "what the plug-in told Ardour after the opening marked a preset as changed"; failed=1; }

[ "$failed" -eq 0 ] && echo "ok"
exit "$failed"

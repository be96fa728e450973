#!/usr/bin/env bash
# A preset of Ardour's own saved from the built VST3 and recalled, in the
# process that saved it and in a new one (headless Ardour 7): the recall
# returns, and Ardour's controls then show the preset's values. Ardour 7.3
# froze for good when the plug-in called it back from inside the recall, so
# each process runs under a time limit that fails the test instead.
# Arguments: the built VST3 bundle.
set -euo pipefail

format=VST3
bundle="$1"
here="$(cd "$(dirname "$0")" && pwd)"

# A process takes a few seconds; a frozen one is ended after this.
export VLK_ARDOUR_TIMEOUT=90
source "$here/ardour_common.sh"

preset_values="Threshold=0.3;Ratio=0.8;Attack=0.15;Makeup=0.6;Dry Mix=0.4;Mode=0.4;Quality=0"
other_values="Threshold=0.9;Ratio=0.1;Attack=0.7;Makeup=0.1;Dry Mix=0.9;Mode=1;Quality=1"

run_stage() {
    local stage="$1"
    VLK_STAGE="$stage" VLK_SESSION_DIR="$work/session" VLK_PLUGIN_ID="$plugin_id" \
    VLK_PRESET_VALUES="$preset_values" VLK_OTHER_VALUES="$other_values" \
    VLK_VALUES_FILE="$work/$stage" VLK_DONE_FILE="$work/$stage.done" \
        run_ardour "$here/preset.lua" "$work/$stage.done" "clear_$stage"
    if [ ! -e "$work/$stage.done" ]; then
        grep -q "^recalling the preset" "$work/ardour.log" && ! grep -q "^recalled" "$work/ardour.log" \
            && echo "the recall in the $stage process never returned"
        echo "Ardour did not finish the $stage stage"
        exit 1
    fi
}
clear_first() { rm -rf "$work/session" "$work"/first.* "$HOME/.vst3/presets"; }
clear_second() { rm -f "$work"/second.*; }

run_stage first
run_stage second

failed=0
for recalled in first.recalled second.recalled; do
    # A value's text is stored before its exact number, so a control may come
    # back a display step away; the other values lie far further off.
    if ! awk -F'\t' -v which="$recalled" 'NR == FNR { saved[$1] = $2; next }
            { d = $2 - saved[$1]; if (d < 0) d = -d
              if (d > 0.01 * (saved[$1] < 0 ? -saved[$1] : saved[$1]) + 0.002) {
                  print which ": control " $1 ": saved " saved[$1] ", shown " $2; bad = 1 } }
            END { exit bad }' "$work/first.saved" "$work/$recalled"; then
        failed=1
    fi
done

[ "$failed" -eq 0 ] && echo "ok"
exit "$failed"

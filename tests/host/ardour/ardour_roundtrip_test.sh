#!/usr/bin/env bash
# A DAW session saved with the plug-in and reopened in a new Ardour process
# (headless) must come back as the user left it: the same control values and
# the same render, a program chosen before the user's changes included.
# With the LV2, Ardour's controls (the plug-in's control ports) must also
# show the program's values right after it is picked.
# Arguments: LV2|VST3, the built bundle, the vlk_host tool, the case
# (program-then-changes, changes-only or program-only).
set -euo pipefail

format="$1"
bundle="$2"
host="$3"
case_name="$4"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/ardour_common.sh"

program="Drum Bus - Smasher"
# Positions from 0 to 1 of each control's range, far from that program's
# values; Bypass goes on and off again. Ardour names the controls of both
# formats by the parameters' names.
changes="Threshold=0.3;Ratio=0.8;Attack=0.15;Makeup=0.6;Dry Mix=0.4;Mode=0.4;Quality=0;Bypass=1,0"
case "$case_name" in
    program-then-changes) ;;
    changes-only) program="" ;;
    program-only) changes="" ;;
    *) echo "unknown case $case_name"; exit 1 ;;
esac

run_stage() {
    local stage="$1"
    VLK_STAGE="$stage" VLK_SESSION_DIR="$work/session" VLK_PLUGIN_TYPE="$format" VLK_PLUGIN_ID="$plugin_id" \
    VLK_PROGRAM="$program" VLK_CHANGES="$changes" VLK_SECONDS=4 VLK_OUT_DIR="$work/out/$stage" \
    VLK_EXPORT_PRESET="$preset_id" VLK_PRESET_FILE="$work/vlk-float.preset" VLK_VALUES_FILE="$work/$stage.values" \
    VLK_DONE_FILE="$work/$stage.done" \
        run_ardour "$here/roundtrip.lua" "$work/$stage.done" "clear_$stage"
    [ -e "$work/$stage.done" ] || { echo "Ardour did not finish the $stage stage"; exit 1; }
}
clear_save() { rm -rf "$work/session" "$work/out/save" "$work"/save.*; mkdir -p "$work/out/save"; }
clear_reopen() { rm -rf "$work/out/reopen" "$work"/reopen.*; mkdir -p "$work/out/reopen"; }

clear_save
run_stage save
clear_reopen
run_stage reopen

saved="$(ls "$work"/out/save/*.wav | head -n 1)"
reopened="$(ls "$work"/out/reopen/*.wav | head -n 1)"
echo "saved session's render: $("$host" stats "$saved" | tr '\n' ' ')"
difference="$("$host" stats "$reopened" "$saved" | awk '/^difference_db/ { print $2 }')"
echo "reopened session's render differs by $difference dB"

failed=0
# Ardour's controls right after the program, against the program's values as
# the plug-in gives them (its preset's port values).
if [ "$format" = LV2 ] && [ -n "$program" ]; then
    python3 "$here/lv2_program_values.py" "$bundle" "$program" "$work/save.values.program" || failed=1
fi

# A value's text is restored before its exact number, so a control may come
# back a display step away; the program's values lie far further off.
if ! awk -F'\t' 'NR == FNR { saved[$1] = $2; next }
        { d = $2 - saved[$1]; if (d < 0) d = -d
          if (!($1 in saved)) { print "control " $1 " was not there before"; bad = 1 }
          else if (d > 0.01 * (saved[$1] < 0 ? -saved[$1] : saved[$1]) + 0.002) {
              print "control " $1 ": saved " saved[$1] ", reopened " $2; bad = 1 } }
        END { exit bad }' "$work/save.values" "$work/reopen.values"; then
    failed=1
fi
awk -v d="$difference" 'BEGIN { exit !(d < -60) }' || { echo "the renders differ"; failed=1; }

[ "$failed" -eq 0 ] && echo "ok"
exit "$failed"

#!/usr/bin/env bash
# Sessions an earlier build of the LV2 saved in Ardour 7, reopened by this
# build in a headless Ardour (tests/host/ardour/sessions; stripped of what
# Ardour recreates). The program sessions were saved after "Drum Bus -
# Smasher" and three changes, by the build whose values were LV2 properties
# and by the first build whose values were control ports: reopened, saved
# and reopened again, they play those values, as the VST3 plays them through
# our host tool; the host's first change of Out Gain or of Bypass is heard
# at once. The lane session (first ports build) has Bypass on an automation
# lane, on from 2 to 4 s, with Threshold at -40 dB: every reopen follows it.
# Arguments: the built LV2 bundle, the vlk_host tool, the built VST3 bundle,
# the case (properties-build, first-ports-build or first-ports-build-bypass-lane).
set -euo pipefail

format=LV2
bundle="$1"
host="$2"
vst3="$3"
case_name="$4"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/ardour_common.sh"

seconds=6
case "$case_name" in
    properties-build) name=roundtrip threshold=-35 ;;
    first-ports-build) name=roundtrip threshold=-15 ;;
    first-ports-build-bypass-lane) name=lane ;;
    *) echo "unknown case $case_name"; exit 1 ;;
esac

# One run of older_session.lua on the session in $work/session; its render
# lands in $work/out/<stage>.
run_stage() {
    local stage="$1" change="${2:-}" save="${3:-}"
    rm -rf "$work/out/$stage" "$work/$stage.done"
    mkdir -p "$work/out/$stage"
    VLK_SESSION_DIR="$work/session" VLK_SESSION_NAME="$name" VLK_CHANGE="$change" VLK_SAVE="$save" \
    VLK_SECONDS="$seconds" VLK_OUT_DIR="$work/out/$stage" VLK_EXPORT_PRESET="$preset_id" \
    VLK_PRESET_FILE="$work/vlk-float.preset" VLK_DONE_FILE="$work/$stage.done" \
        run_ardour "$here/older_session.lua" "$work/$stage.done" ""
    [ -e "$work/$stage.done" ] || { echo "Ardour did not finish the $stage stage"; exit 1; }
}
fresh_session() { rm -rf "$work/session"; cp -R "$here/sessions/$case_name" "$work/session"; }
render_of() { ls "$work"/out/"$1"/*.wav | head -n 1; }

failed=0
python3 "$here/sine_wav.py" write "$work/sine.wav" "$seconds"

if [ "$case_name" = first-ports-build-bypass-lane ]; then
    # Each second of the render, left channel, in dB RMS; the -1 dBFS sine is
    # -4 dB RMS where the lane bypasses the plug-in, far less where it compresses.
    follows_lane() {
        python3 - "$1" <<'PY' || return 1
import math, struct, sys
data = open(sys.argv[1], "rb").read()
at = data.index(b"data")
size = struct.unpack("<I", data[at + 4:at + 8])[0]
left = struct.unpack(f"<{size // 4}f", data[at + 8:at + 8 + size // 4 * 4])[::2]
ok = True
for start, end, bypassed in ((0.5, 1.9, False), (2.1, 3.9, True), (4.1, 5.9, False)):
    part = left[int(start * 48000):int(end * 48000)]
    level = 10 * math.log10(sum(x * x for x in part) / len(part) + 1e-30)
    right = abs(level + 4.0) < 0.5 if bypassed else level < -15.0
    print(f"{start}-{end} s: {level:.1f} dB RMS ({'bypassed' if bypassed else 'compressed'} by the lane)")
    ok = ok and right
sys.exit(0 if ok else 1)
PY
    }
    fresh_session
    run_stage reopen "" 1
    follows_lane "$(render_of reopen)" || { echo "the first reopen does not follow the lane"; failed=1; }
    run_stage again
    follows_lane "$(render_of again)" || { echo "once saved by this build, the session does not follow the lane"; failed=1; }
else
    # The VST3 through our host tool, at the values the session was saved with.
    reference() {
        "$host" render "$vst3" "$work/sine.wav" "$work/$1.wav" --program "Drum Bus - Smasher" \
            --param "Threshold=$threshold" --param "Out Gain=$2" --param "Quality=Eco" --param "Bypass=$3" >/dev/null
    }
    reference saved 4 Off
    reference out-gain -16 Off
    reference bypassed 4 On
    compare() {
        local stage="$1" expected="$2" what="$3" difference
        difference="$(python3 "$here/sine_wav.py" difference "$(render_of "$stage")" "$work/$expected.wav")"
        echo "$what: $difference dB from the values it should play"
        awk -v d="$difference" 'BEGIN { exit !(d < -60) }' || { echo "$what does not play them"; failed=1; }
    }

    fresh_session
    run_stage reopen "" 1
    compare reopen saved "the reopened session"
    run_stage again
    compare again saved "the session once saved by this build"

    fresh_session
    run_stage out-gain "Out Gain=-16"
    compare out-gain out-gain "the host's first change, Out Gain to -16 dB,"
    fresh_session
    run_stage bypass "Bypass=1"
    compare bypass bypassed "the host's first change, Bypass on,"
fi

[ "$failed" -eq 0 ] && echo "ok"
exit "$failed"

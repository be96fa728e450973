#!/usr/bin/env bash
# Renders loud noise through the built plug-in in Ardour (a real DAW, headless)
# and through our host tool, and checks that both compress it alike.
# Arguments: LV2|VST3, the built bundle, the vlk_host tool.
set -euo pipefail

format="$1"
bundle="$2"
host="$3"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/ardour_common.sh"

noise_db=0
gain_db=12
seconds=6
rate=44100

clear_session() { rm -rf "$work/session" "$work"/out/*; }

VLK_SESSION_DIR="$work/session" VLK_PLUGIN_TYPE="$format" VLK_PLUGIN_ID="$plugin_id" \
VLK_NOISE_DB="$noise_db" VLK_GAIN_DB="$gain_db" VLK_SECONDS="$seconds" VLK_RATE="$rate" \
VLK_OUT_DIR="$work/out" VLK_EXPORT_PRESET="$preset_id" VLK_PRESET_FILE="$work/vlk-float.preset" \
    run_ardour "$here/render.lua" "$work/out/*.wav" clear_session

ardour_out="$(ls "$work"/out/*.wav 2>/dev/null | head -n 1)"
[ -n "$ardour_out" ] || { echo "Ardour exported nothing"; exit 1; }

# The same kind of signal through our own host.
"$host" noise-signal "$work/noise.wav" --level $((noise_db + gain_db)) --seconds "$seconds" --rate "$rate" >/dev/null
"$host" render "$host_target" "$work/noise.wav" "$work/host.wav" >/dev/null

level() { "$host" stats "$1" --skip 1 | awk '/^rms_db/ { print $2 }'; }
input_db="$(level "$work/noise.wav")"
ardour_db="$(level "$ardour_out")"
host_db="$(level "$work/host.wav")"
echo "input rms $input_db dB, Ardour output $ardour_db dB, host tool output $host_db dB"

awk -v i="$input_db" -v a="$ardour_db" -v h="$host_db" 'BEGIN {
    d = a - h; if (d < 0) d = -d
    if (i - a < 2.0) { print "Ardour output is not compressed"; exit 1 }
    if (d > 0.5) { print "Ardour and the host tool disagree by " d " dB"; exit 1 }
    print "ok"
}'

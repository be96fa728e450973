#!/usr/bin/env bash
# Renders loud noise through the built plug-in in Ardour (a real DAW, headless)
# and through our host tool, and checks that both compress it alike.
# Arguments: LV2|VST3, the built bundle, the vlk_host tool.
set -euo pipefail

format="$1"
bundle="$2"
host="$3"
here="$(cd "$(dirname "$0")" && pwd)"

command -v ardour7-lua >/dev/null || { echo "ardour7-lua is not installed"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$work/out"

# A float WAV export without normalisation, based on Ardour's own format. The
# session script installs it once Ardour has made its configuration folder:
# Ardour discovers new plug-ins at start only when that folder is new.
preset_id="5d0c4f40-8d1e-4b7c-9a63-2f0b8a1c9e11"
cat > "$work/vlk-float.preset" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$preset_id" name="vlk float">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="0" path="$work/out"/>
    <Field name="label" enabled="1" value="render"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="0"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
XML

noise_db=0
gain_db=12
seconds=6
rate=44100

case "$format" in
    LV2)
        mkdir -p "$work/lv2"
        cp -R "$bundle" "$work/lv2/"
        export LV2_PATH="$work/lv2"
        plugin_id="https://velkorin.example/plugins/vlk-brisemont"
        host_target="$work/lv2/$(basename "$bundle")"
        ;;
    VST3)
        mkdir -p "$HOME/.vst3"
        # Keep the build's file times: Ardour ignores a scan cache whose time
        # (whole seconds) is not later than the module's.
        cp -R --preserve=timestamps "$bundle" "$HOME/.vst3/"
        LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -v -f "$HOME/.vst3/$(basename "$bundle")" >/dev/null 2>&1 || true
        plugin_id="VLK Brisemont"
        host_target="$HOME/.vst3/$(basename "$bundle")"
        ;;
    *) echo "unknown format $format"; exit 1 ;;
esac

VLK_SESSION_DIR="$work/session" VLK_PLUGIN_TYPE="$format" VLK_PLUGIN_ID="$plugin_id" \
VLK_NOISE_DB="$noise_db" VLK_GAIN_DB="$gain_db" VLK_SECONDS="$seconds" VLK_RATE="$rate" \
VLK_OUT_DIR="$work/out" VLK_EXPORT_PRESET="$preset_id" VLK_PRESET_FILE="$work/vlk-float.preset" \
    timeout 300 ardour7-lua "$here/render.lua" 2>&1 | grep -v -E "^\[WARNING\]|^Butler" || true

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

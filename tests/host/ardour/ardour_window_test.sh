#!/usr/bin/env bash
# Ardour's own window (Debian's Ardour 7 on the suite's X display, with its
# window manager): the built plug-in's editor opened from the mixer strip by a
# double-click, then a factory program picked, all with real pointer and key
# events, and the session saved at Ctrl+S.
# VST3: the program comes from Ardour's preset box at the top of the plug-in
# window. Ardour 7.3 froze for good when the plug-in called it back from
# inside that pick, so after it Ardour must still answer, and the saved
# session must hold the program's values, with Ardour's preset not marked as
# changed since the pick.
# LV2: the program comes from the preset box in the plug-in's own editor, a
# change made inside, which reaches Ardour's controls (the LV2's control
# ports, which Ardour saves and hands back on a reopen) only through the UI's
# write function, from Ardour's idle call. Ardour's engine runs a plug-in
# with the transport stopped too (the transport is never started here), so
# the session has the plug-in switched off in Ardour, which runs no block of
# it then: none runs between the picks and the save. Two programs are picked
# one after the other, so that ports change twice with no block between.
# The saved session must hold the program's port values as the bundle's
# preset gives them, and a new headless Ardour reopening it, the plug-in
# switched on, must show and play the program.
# Every wait has a limit that fails the test instead of hanging; Ardour is
# ended at the end.
# Arguments: LV2|VST3, the built bundle, the folder for the screenshot, the
# vlk_host tool (for the LV2).
set -euo pipefail

format="$1"
bundle="$2"
shots="$3"
host="${4:-}"
here="$(cd "$(dirname "$0")" && pwd)"

# The program to pick, and its place in the preset box's menu: Ardour's
# lists "Default" and then the plug-in's programs in alphabetical order; the
# editor's lists the programs in their own order and opens with the current
# one selected, the first at the start. In the LV2's editor another program
# (Mastering - Tight) is picked first, so that each port both change changes
# twice before any block has run.
program="Drum Bus - Smasher"
picks=(4)
inactive=""
if [ "$format" = LV2 ]; then
    picks=(1 5)
    inactive=1
fi

# Making the session takes a few seconds; a hung run is ended after this.
export VLK_ARDOUR_TIMEOUT=120
source "$here/ardour_common.sh"

[ -n "${DISPLAY:-}" ] || { echo "no X display (run under Xvfb with a window manager)"; exit 1; }
for tool in xdotool xwd python3; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 1; }
done

ardour_pid=""
stop_ardour() {
    # Ardour runs in a process group of its own: its helpers end with it.
    if [ -n "$ardour_pid" ] && kill -0 "$ardour_pid" 2>/dev/null; then
        kill -KILL -- "-$ardour_pid" 2>/dev/null || kill -KILL "$ardour_pid" 2>/dev/null || true
        wait "$ardour_pid" 2>/dev/null || true
    fi
    ardour_pid=""
}
trap 'stop_ardour; [ -n "${VLK_KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
trap 'exit 1' TERM INT
# A command that fails outside a check ends the test (set -e): say which.
trap 'echo "line $LINENO: a command failed (status $?)"' ERR

fail() {
    echo "$*"
    [ -z "$ardour_pid" ] || kill -0 "$ardour_pid" 2>/dev/null || echo "Ardour is no longer running"
    if [ -n "$ardour_pid" ] && [ -r "/proc/$ardour_pid/task/$ardour_pid/wchan" ]; then
        echo "Ardour's main thread: state $(awk '{ print $3 }' "/proc/$ardour_pid/task/$ardour_pid/stat")," \
             "waiting in $(cat "/proc/$ardour_pid/task/$ardour_pid/wchan")"
    fi
    [ -f "$work/gui.log" ] && { echo "--- Ardour's output (end)"; tail -n 30 "$work/gui.log"; }
    exit 1
}

# xdotool under a limit: a window that never answers must not hang the test.
xdo() { timeout 20 xdotool "$@"; }

# Runs a check every half second until it succeeds; fails after the limit
# (seconds) or when Ardour has ended.
wait_for() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ -z "$ardour_pid" ] || kill -0 "$ardour_pid" 2>/dev/null || return 1
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.5
    done
}

# The session, made headless; "expected" is the same session with the program
# picked where no editor was ever opened.
clear_session() { rm -rf "$work/session" "$work/session.done"; }
VLK_INACTIVE="$inactive" VLK_SESSION_DIR="$work/session" VLK_PLUGIN_TYPE="$format" VLK_PLUGIN_ID="$plugin_id" VLK_PROGRAM="$program" VLK_DONE_FILE="$work/session.done" \
    run_ardour "$here/window_session.lua" "$work/session.done" clear_session
[ -e "$work/session.done" ] || fail "Ardour did not make the session"
session="$work/session/window.ardour"
cp "$session" "$work/before.ardour"

# Ardour's configuration: no first-run wizard, and the engine started with
# the Dummy backend as if the user had chosen it in the Audio/MIDI Setup
# dialog before, without showing that dialog.
config="$XDG_CONFIG_HOME/ardour7"
mkdir -p "$config"
touch "$config/.a7"
cat > "$config/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1"/>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

# The plug-in's values as a session file holds them (id<TAB>value lines),
# which Ardour hands back to the plug-in when it opens the session: the
# VST3's Port values, which Ardour reads from the plug-in (Ardour 7.3 moves
# the values its own controls store only on changes it takes for the user's,
# which a program picked from its preset menu must not be), or the LV2's
# control ports by their symbols.
controls_of() {
    sed -n -e 's/.*<Port id="\([0-9]*\)" value="\([^"]*\)".*/\1\t\2/p' \
           -e 's/.*<Port symbol="\([^"]*\)" value="\([^"]*\)".*/\1\t\2/p' "$1" | sort
}
# Succeeds when both files hold the same values (a normalised value may come
# back a rounding step away).
same_controls() {
    awk -F'\t' 'NR == FNR { want[$1] = $2; next }
                { seen++; d = $2 - want[$1]; if (d < 0) d = -d; m = want[$1] < 0 ? -want[$1] : want[$1]
                  if (!($1 in want) || d > 1e-4 * (m > 1 ? m : 1)) bad = 1 }
                END { exit (bad || seen != length (want) || seen == 0) }' <(controls_of "$1") <(controls_of "$2")
}
same_controls "$work/before.ardour" "$work/session/expected.ardour" \
    && fail "the program \"$program\" holds the values the plug-in starts with: the test would not see a pick"

dump_screen() { xwd -root -silent > "$work/screen.xwd"; }
screen_size="$(xdo getdisplaygeometry)"
park_pointer() { xdo mousemove "${screen_size% *}" "${screen_size#* }"; }

# The session opens on the mixer, as Ardour keeps it when a user left it
# there (Alt+M only toggles, so a key sent twice would hide it again).
cat > "$work/session/instant.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<instant>
  <Main current-tab="mixer"/>
</instant>
EOF

park_pointer
setsid /usr/bin/ardour "$session" > "$work/gui.log" 2>&1 &
ardour_pid=$!

main_window() { main="$(xdotool search --onlyvisible --name '^window - Ardour$' 2>/dev/null | head -n 1)"; [ -n "$main" ]; }
wait_for 180 main_window || fail "Ardour's window with the session never appeared"

# The plug-in's entry in the track's mixer strip, found by its colour (a
# plug-in before the fader) at the same place in two screens in a row, so the
# strip is drawn and laid out.
entry=""
entry_drawn() {
    local previous="$entry"
    dump_screen && entry="$(python3 "$here/xwd_image.py" find "$work/screen.xwd" 723535)" || entry=""
    [ -n "$entry" ] && [ "$entry" = "$previous" ]
}
wait_for 60 entry_drawn || fail "the plug-in's entry never showed in the mixer strip"
read -r entry_x entry_y <<< "$entry"

# A double-click on the entry opens the plug-in's own editor in Ardour's
# plug-in window. A busy machine may hold the pointer tool back between the
# two clicks longer than a double-click lasts; then it double-clicks again
# (another double-click on an open window would close it, so only while none
# has shown).
plugin_window() { plugin="$(xdotool search --onlyvisible --name '^Track: VLK Brisemont' 2>/dev/null | head -n 1)"; [ -n "$plugin" ]; }
for attempt in 1 2 3; do
    xdo mousemove "$entry_x" "$((entry_y + 4))" click --repeat 2 --delay 30 1
    wait_for 20 plugin_window && break
    [ "$attempt" -lt 3 ] || fail "the plug-in window did not open"
    echo "no plug-in window 20 s after double-click $attempt: double-clicking again"
done
park_pointer

# Ardour's preset box sits in the plug-in window's tool bar, 250 pixels left
# of the window's right edge; the editor's in the editor's tool bar, 66 to
# 280 pixels in (at the scale a new home starts with). A click opens its menu
# (a window of its own, taller than any tooltip); then the program is chosen
# with the arrow keys.
# A window that goes while xdotool looks at it ends xdotool with an X error:
# that look finds what it found so far.
visible_windows() { { xdotool search --onlyvisible --name '' 2>/dev/null || true; } | sort; }
# The window takes the editor's size once the editor is in it: its width
# must be the same twice in a row.
plugin_width=""
plugin_laid_out() {
    local previous="$plugin_width"
    plugin_width="$(xdotool getwindowgeometry --shell "$plugin" 2>/dev/null | sed -n 's/^WIDTH=//p')"
    [ -n "$plugin_width" ] && [ "$plugin_width" = "$previous" ] && [ "$plugin_width" -gt 300 ]
}
wait_for 30 plugin_laid_out || fail "the plug-in window never kept one size"
if [ "$format" = LV2 ]; then
    # The editor's own window, the innermost of those more than 300 pixels
    # wide in the plug-in window (Ardour wraps it in windows of its own).
    editor=""
    editor_shown() {
        editor="$(xwininfo -tree -id "$plugin" 2>/dev/null \
            | awk 'match ($0, / [0-9]+x[0-9]+[+-]/) && substr ($0, RSTART + 1) + 0 > 300 { id = $1 } END { print id }')"
        [ -n "$editor" ]
    }
    wait_for 30 editor_shown || fail "the plug-in's editor never showed in its window"
fi
menu=""
menu_open() {
    local w height
    for w in $(visible_windows | comm -13 "$work/windows.before" -); do
        height="$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | sed -n 's/^HEIGHT=//p')"
        [ -n "$height" ] && [ "$height" -gt 150 ] && menu="$w" && return 0
    done
    return 1
}
menu_closed() { ! visible_windows | grep -qx "$menu"; }
# Off the menu, the pointer selects none of its entries: the first Down
# selects the first in Ardour's menu, the one after the current in the
# editor's. The next pick waits until the menu has gone.
for steps in "${picks[@]}"; do
    visible_windows > "$work/windows.before"
    if [ "$format" = VST3 ]; then
        xdo mousemove --window "$plugin" "$((plugin_width - 250))" 16 click 1
    else
        xdo mousemove --window "$editor" 120 14 click 1
    fi
    wait_for 30 menu_open || fail "the preset box's menu did not open"
    park_pointer
    keys=()
    for _ in $(seq "$steps"); do keys+=(Down); done
    xdo key --delay 100 "${keys[@]}" Return
    wait_for 30 menu_closed || fail "the preset box's menu did not close"
done

# Ardour answers: Ctrl+S in its main window saves the session, at once. The
# program's values reach Ardour after its call returns (VST3), or from
# Ardour's next idle call of the editor (LV2), which a key sent to Ardour
# may overtake on a busy machine; so it saves again until they are there.
saved_at() { stat -c '%y' "$session"; }
save_session() {
    local before
    before="$(saved_at)"
    xdo windowactivate --sync "$main" && xdo key ctrl+s || return 1
    saved() { [ "$(saved_at)" != "$before" ]; }
    wait_for 60 saved
}
save_session || fail "Ardour froze after the program was picked: the session was not saved"
saves=1
end=$((SECONDS + 60))
until same_controls "$session" "$work/session/expected.ardour"; do
    if [ "$SECONDS" -ge "$end" ]; then
        echo "the saved session does not hold the program \"$program\" (control, saved, expected):"
        join -t $'\t' <(controls_of "$session") <(controls_of "$work/session/expected.ardour") \
            | awk -F'\t' '$2 != $3'
        fail "the plug-in does not hold the picked program"
    fi
    sleep 0.5
    save_session || fail "Ardour stopped answering"
    saves=$((saves + 1))
done
echo "save $saves holds the program"

mkdir -p "$shots"
shot="$shots/ardour-window-program-pick-$format.png"
[ "$format" = VST3 ] && shot="$shots/ardour-window-program-pick.png"
dump_screen
python3 "$here/xwd_image.py" png "$work/screen.xwd" "$shot"
echo "screenshot: $shot"

if [ "$format" = VST3 ]; then
    # A program picked from Ardour's own preset box is not the user's change:
    # once the plug-in has told Ardour its values, Ardour keeps the preset
    # unmarked.
    save_session || fail "Ardour stopped answering"
    grep -q 'parameter-changed-since-last-preset="0"' "$session" \
        || fail "Ardour marks the picked program \"$program\" as changed since it was picked"
    echo "ok"
    exit 0
fi

# The plug-in stayed switched off, so no block ran; the saved ports hold the
# program as the bundle's preset gives it.
grep -q '<Processor [^>]*active="0"[^>]*type="lv2"' "$session" \
    || fail "the saved session has the plug-in switched on: blocks may have run"
controls_of "$session" > "$work/saved.values"
python3 "$here/lv2_program_values.py" "$bundle" "$program" "$work/saved.values" \
    || fail "the saved session's ports do not hold the program \"$program\""
stop_ardour

# A new headless Ardour reopens the saved session, the test sine put before
# the plug-in, and renders it: its controls and its audio are the program's,
# as our host tool plays the program from the same sine.
seconds=4
clear_reopen() { rm -rf "$work/out/reopen" "$work"/reopen.*; mkdir -p "$work/out/reopen"; }
clear_reopen
VLK_STAGE=reopen VLK_SESSION_DIR="$work/session" VLK_SESSION_NAME=window VLK_TRACK=Track \
VLK_SECONDS="$seconds" VLK_OUT_DIR="$work/out/reopen" VLK_EXPORT_PRESET="$preset_id" \
VLK_PRESET_FILE="$work/vlk-float.preset" VLK_VALUES_FILE="$work/reopen.values" VLK_DONE_FILE="$work/reopen.done" \
    run_ardour "$here/roundtrip.lua" "$work/reopen.done" clear_reopen
[ -e "$work/reopen.done" ] || fail "Ardour did not reopen and render the session"
python3 "$here/lv2_program_values.py" "$bundle" "$program" "$work/reopen.values" \
    || fail "the reopened session's controls do not show the program \"$program\""

python3 "$here/sine_wav.py" write "$work/sine.wav" "$seconds"
"$host" render "$host_target" "$work/sine.wav" "$work/program.wav" --program "$program" >/dev/null
"$host" render "$host_target" "$work/sine.wav" "$work/start.wav" >/dev/null
reopened="$(ls "$work"/out/reopen/*.wav | head -n 1)"
to_program="$(python3 "$here/sine_wav.py" difference "$reopened" "$work/program.wav")"
to_start="$(python3 "$here/sine_wav.py" difference "$reopened" "$work/start.wav")"
echo "the reopened session's render differs from the program's by $to_program dB, from the start values' by $to_start dB"
awk -v p="$to_program" -v s="$to_start" 'BEGIN { exit !(p < -60 && s > -20) }' \
    || fail "the reopened session does not play the program \"$program\""
echo "ok"

#!/usr/bin/env bash
# Ardour's own window (Debian's Ardour 7 on the suite's X display, with its
# window manager): the built VST3's editor opened from the mixer strip by a
# double-click, then a factory program picked from the preset box at the top
# of the plug-in window, all with real pointer and key events. Ardour 7.3
# froze for good when the plug-in called it back from inside that pick, so
# after it Ardour must still answer (save the session at Ctrl+S), and the
# saved session must hold the program's values, with Ardour's preset not
# marked as changed since the pick. Every wait has a limit that
# fails the test instead of hanging; Ardour is ended at the end.
# Arguments: the built VST3 bundle, the folder for the screenshot.
set -euo pipefail

format=VST3
bundle="$1"
shots="$2"
here="$(cd "$(dirname "$0")" && pwd)"

# The program to pick, and its place in the preset box's menu, which lists
# "Default" and then the plug-in's programs in alphabetical order.
program="Drum Bus - Smasher"
menu_position=4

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
VLK_SESSION_DIR="$work/session" VLK_PLUGIN_ID="$plugin_id" VLK_PROGRAM="$program" VLK_DONE_FILE="$work/session.done" \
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

# The plug-in's values as a session file holds them: the VST3's Port values,
# which Ardour reads from the plug-in and hands back to it when it opens the
# session (id<TAB>value lines). Ardour 7.3 moves the values its own controls
# store only on changes it takes for the user's, which a program picked from
# its preset menu must not be.
controls_of() {
    sed -n 's/.*<Port id="\([0-9]*\)" value="\([^"]*\)".*/\1\t\2/p' "$1" | sort
}
# Succeeds when both files hold the same values (a normalised value may come
# back a rounding step away).
same_controls() {
    awk -F'\t' 'NR == FNR { want[$1] = $2; next }
                { seen++; d = $2 - want[$1]; if (d < 0) d = -d; if (!($1 in want) || d > 1e-4) bad = 1 }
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

# The preset box sits in the plug-in window's tool bar, 250 pixels left of
# the window's right edge. A click opens its menu (a window of its own, taller
# than any tooltip); then the program is chosen with the arrow keys.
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
visible_windows > "$work/windows.before"
xdo mousemove --window "$plugin" "$((plugin_width - 250))" 16 click 1
menu_open() {
    local w height
    for w in $(visible_windows | comm -13 "$work/windows.before" -); do
        height="$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | sed -n 's/^HEIGHT=//p')"
        [ -n "$height" ] && [ "$height" -gt 150 ] && return 0
    done
    return 1
}
wait_for 30 menu_open || fail "the preset box's menu did not open"
# Off the menu, the pointer selects none of its entries: the first Down
# selects the first.
park_pointer
keys=()
for _ in $(seq "$menu_position"); do keys+=(Down); done
xdo key --delay 100 "${keys[@]}" Return

# Ardour answers: Ctrl+S in its main window saves the session. The program's
# values reach Ardour after its call returns, so it saves again until they
# are there.
saved_at() { stat -c '%y' "$session"; }
save_session() {
    local before
    before="$(saved_at)"
    xdo windowactivate --sync "$main" && xdo key ctrl+s || return 1
    saved() { [ "$(saved_at)" != "$before" ]; }
    wait_for 60 saved
}
save_session || fail "Ardour froze after the program was picked: the session was not saved"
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
done

# A program picked from Ardour's own preset box is not the user's change: once
# the plug-in has told Ardour its values, Ardour keeps the preset unmarked.
save_session || fail "Ardour stopped answering"
grep -q 'parameter-changed-since-last-preset="0"' "$session" \
    || fail "Ardour marks the picked program \"$program\" as changed since it was picked"

mkdir -p "$shots"
dump_screen
python3 "$here/xwd_image.py" png "$work/screen.xwd" "$shots/ardour-window-program-pick.png"
echo "screenshot: $shots/ardour-window-program-pick.png"
echo "ok"

# Shared by the Ardour tests: a throwaway home, the float export preset, the
# plug-in installed where Ardour finds it, and a run of Ardour's headless
# session tool that survives one crash of Ardour's own.
# Sourced with: format (LV2|VST3), bundle; sets work, plugin_id, host_target,
# preset_id.

command -v ardour7-lua >/dev/null || { echo "ardour7-lua is not installed"; exit 1; }

ardour_scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap '[ -n "${VLK_KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$work/out" "$HOME"

# A float WAV export without normalisation, based on Ardour's own format,
# which the session scripts install (session_common.lua); they set the folder.
preset_id="5d0c4f40-8d1e-4b7c-9a63-2f0b8a1c9e11"
cp "$ardour_scripts/data/vlk-float.preset" "$work/vlk-float.preset"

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

# Runs a session script with ardour7-lua's environment plus our own scripts
# folder (the test sine). Ardour 7.3 itself now and then dies during an
# export with no plug-in loaded at all (a double free in its export graph),
# and under a heavy load a run now and then stalls before its output: when
# the process dies by a signal, or still runs after VLK_ARDOUR_TIMEOUT
# seconds (300 unless set; its threads' stacks are printed first, where gdb is
# installed, so a stall shows where it stood), the run is started once more,
# after before_retry (a function name, or empty) has cleaned up, and the
# output says so; a second failure fails.
# Arguments: the script, a pattern of the file the run writes, before_retry.
run_ardour() {
    local script="$1" product="$2" before_retry="${3:-}" attempt status pid limit
    limit="${VLK_ARDOUR_TIMEOUT:-300}"
    for attempt in 1 2; do
        LD_LIBRARY_PATH=/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
        ARDOUR_DATA_PATH="$ardour_scripts/data:/usr/share/ardour7" ARDOUR_CONFIG_PATH=/etc/ardour7 \
        VLK_ARDOUR_SCRIPTS="$ardour_scripts" \
        ARDOUR_DLL_PATH=/usr/lib/ardour7 VAMP_PATH=/usr/lib/ardour7/vamp \
            /usr/lib/ardour7/luasession "$script" > "$work/ardour.log" 2>&1 &
        pid=$!
        # Waits for the run's end, up to the limit.
        local end=$((SECONDS + limit))
        while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do
            sleep 1
        done
        if kill -0 "$pid" 2>/dev/null; then
            echo "Ardour still ran after $limit s"
            if command -v gdb >/dev/null; then
                echo "--- its threads' stacks"
                timeout 120 gdb -p "$pid" -batch -ex "thread apply all bt 25" 2>/dev/null | grep -E "^Thread|^#" || true
                echo "---"
            fi
            kill -KILL "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            status=124
        else
            set +e
            wait "$pid"
            status=$?
            set -e
        fi
        grep -v -E "^\[WARNING\]|^Butler" "$work/ardour.log" || true
        if [ "$status" -gt 128 ] || [ "$status" -eq 124 ]; then
            if ! compgen -G "$product" >/dev/null && [ "$attempt" -eq 1 ]; then
                if [ "$status" -eq 124 ]; then
                    echo "Ardour stalled before it wrote its output: starting it once more"
                else
                    echo "Ardour died by signal $((status - 128)) before it wrote its output: starting it once more"
                fi
                [ -n "$before_retry" ] && "$before_retry"
                continue
            fi
            [ "$status" -eq 124 ] && { echo "Ardour stalled"; return 0; }
        fi
        return 0
    done
    echo "Ardour failed twice"
    return 1
}

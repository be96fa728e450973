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
# export with no plug-in loaded at all (a double free in its export graph):
# when the process dies by a signal, the run is started once more, after
# before_retry (a function name, or empty) has cleaned up, and the output
# says so; a second death fails.
# Arguments: the script, a pattern of the file the run writes, before_retry.
# VLK_ARDOUR_TIMEOUT (seconds, 300 unless set) ends a run that hangs.
run_ardour() {
    local script="$1" product="$2" before_retry="${3:-}" attempt status
    for attempt in 1 2; do
        set +e
        LD_LIBRARY_PATH=/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
        ARDOUR_DATA_PATH="$ardour_scripts/data:/usr/share/ardour7" ARDOUR_CONFIG_PATH=/etc/ardour7 \
        VLK_ARDOUR_SCRIPTS="$ardour_scripts" \
        ARDOUR_DLL_PATH=/usr/lib/ardour7 VAMP_PATH=/usr/lib/ardour7/vamp \
            timeout "${VLK_ARDOUR_TIMEOUT:-300}" /usr/lib/ardour7/luasession "$script" > "$work/ardour.log" 2>&1
        status=$?
        set -e
        grep -v -E "^\[WARNING\]|^Butler" "$work/ardour.log" || true
        if [ "$status" -gt 128 ] && [ "$status" -ne 124 ] && ! compgen -G "$product" >/dev/null && [ "$attempt" -eq 1 ]; then
            echo "Ardour died by signal $((status - 128)) before it wrote its output: starting it once more"
            [ -n "$before_retry" ] && "$before_retry"
            continue
        fi
        return 0
    done
    echo "Ardour died by a signal twice"
    return 1
}

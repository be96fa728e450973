#!/usr/bin/env bash
# Installs the dependencies, builds the plug-in, installs it into the user's
# plug-in folders and renders a demo through the installed VST3 with a factory
# preset, printing the levels before and after. It builds only the plug-in's
# formats and the host tool, so a first run is short; tools/test.sh builds the
# rest.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_dependencies
configure
build_targets VLKBrisemont_VST3 VLKBrisemont_LV2 VLKBrisemont_Standalone vlk_host

ARTEFACTS="$BUILD_DIR/VLKBrisemont_artefacts/Release"
VST3_BUNDLE="$ARTEFACTS/VST3/VLK Brisemont.vst3"
LV2_BUNDLE="$ARTEFACTS/LV2/VLK Brisemont.lv2"
[ -d "$VST3_BUNDLE" ] || { echo "The VST3 bundle was not built: $VST3_BUNDLE" >&2; exit 1; }

say "Installing into $HOME/.vst3 and $HOME/.lv2"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/VLK Brisemont.vst3" "$HOME/.lv2/VLK Brisemont.lv2"
cp -R "$VST3_BUNDLE" "$HOME/.vst3/"
cp -R "$LV2_BUNDLE" "$HOME/.lv2/"

DEMO_DIR="$BUILD_DIR/demo"
mkdir -p "$DEMO_DIR"
HOST="$BUILD_DIR/tools/host/vlk_host"
PRESET="${VLK_DEMO_PROGRAM:-6}"
say "Rendering a demo through the installed VST3 (factory preset $PRESET)"
"$HOST" demo-signal "$DEMO_DIR/demo-input.wav"
"$HOST" render "$HOME/.vst3/VLK Brisemont.vst3" "$DEMO_DIR/demo-input.wav" "$DEMO_DIR/demo-output.wav" --program "$PRESET"
# The paths are printed quoted for a shell (the Standalone's holds a space), so
# each pastes as it is.
quoted() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
echo "Listen: $(quoted "$DEMO_DIR/demo-input.wav") (before) and $(quoted "$DEMO_DIR/demo-output.wav") (after)"
echo "Start the Standalone: $(quoted "$ARTEFACTS/Standalone/VLK Brisemont")"

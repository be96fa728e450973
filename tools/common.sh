# Shared by the set-up scripts: installs what the build needs and configures it.
set -euo pipefail

REPO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VLK_BUILD_DIR:-$REPO_ROOT/build}"

VLK_PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source juce-tools libcurl4-gnutls-dev
    libgtest-dev libgmock-dev libbenchmark-dev libhwy-dev
    fonts-open-sans fonts-font-awesome
    xvfb xauth openbox libxtst-dev
    zenity xdotool x11-apps python3 gdb
    ardour
    locales
    faketime
    gstreamer1.0-tools gstreamer1.0-plugins-bad lilv-utils ecasound
    libjack-jackd2-dev jackd2 pipewire-jack
)

say() { printf '==> %s\n' "$*"; }

install_dependencies() {
    local missing=()
    for p in "${VLK_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        say "All packages already installed"
        return
    fi
    say "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Run as root or install sudo" >&2; exit 1; }
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The locales the tests run text matching under: Turkish folds "i" and "I"
# into other letters than English does, and hosts adopt the user's locale.
TEST_LOCALES=(tr_TR.UTF-8)

generate_test_locales() {
    local missing=()
    for l in "${TEST_LOCALES[@]}"; do
        # locale -a spells "tr_TR.UTF-8" as "tr_TR.utf8".
        locale -a 2>/dev/null | grep -qix "${l%%.*}.utf-\?8" || missing+=("$l")
    done
    [ ${#missing[@]} -eq 0 ] && return
    say "Generating locales: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    for l in "${missing[@]}"; do
        grep -qx "$l UTF-8" /etc/locale.gen 2>/dev/null \
            || $sudo sed -i "s/^# *\($l UTF-8\)\$/\1/" /etc/locale.gen
        grep -qx "$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
    done
    $sudo locale-gen >/dev/null
}

configure() {
    export CCACHE_BASEDIR="$REPO_ROOT"
    export CCACHE_SLOPPINESS=time_macros
    # Constructing the processor (LV2 manifest step, tests) writes settings
    # files: keep them out of the real home folder.
    export VLK_BUILD_HOME="$BUILD_DIR/home"
    mkdir -p "$VLK_BUILD_HOME"
    say "Configuring in $BUILD_DIR"
    cmake -S "$REPO_ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

# VLK_JOBS caps the parallel jobs (shared machines).
jobs() { echo "${VLK_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

# Runs ctest in $BUILD_DIR with the build's throwaway HOME, under Xvfb and a
# window manager: real windows (menus, dialogs, tooltips) need both. The
# arguments go to ctest; its status is the function's.
ctest_with_display() {
    HOME="$VLK_BUILD_HOME" XDG_CONFIG_HOME="$VLK_BUILD_HOME/.config" \
    xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
        openbox >/dev/null 2>&1 &
        wm=$!
        j=$1
        shift
        ctest --test-dir "$0" --output-on-failure -j"$j" "$@"
        rc=$?
        kill $wm 2>/dev/null
        exit $rc' "$BUILD_DIR" "$(jobs)" "$@"
}

# Builds the given targets. The LV2 build step loads the plug-in to write its
# manifest, and constructing the processor writes settings files, so the build
# runs with a throwaway HOME (ccache keeps its own cache folder).
build_targets() {
    local ccache_dir
    ccache_dir="${CCACHE_DIR:-$(ccache -k cache_dir 2>/dev/null || echo "$HOME/.cache/ccache")}"
    say "Building: $*"
    CCACHE_DIR="$ccache_dir" HOME="$VLK_BUILD_HOME" XDG_CONFIG_HOME="$VLK_BUILD_HOME/.config" \
        cmake --build "$BUILD_DIR" --target "$@" -- -j"$(jobs)"
}

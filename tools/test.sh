#!/usr/bin/env bash
# Installs the dependencies, builds everything (every test, the default
# build's benchmark and what tools/run.sh builds) and runs the whole suite.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_dependencies
generate_test_locales
configure
build_targets all vlk_all_tests

say "Running the tests"
# Real windows (menus, dialogs, tooltips) need an X server and a window manager.
# A test that fails fails the run: none gets a second try.
HOME="$VLK_BUILD_HOME" XDG_CONFIG_HOME="$VLK_BUILD_HOME/.config" \
xvfb-run -a -s "-screen 0 1280x800x24" sh -c '
    openbox >/dev/null 2>&1 &
    wm=$!
    ctest --test-dir "$0" --output-on-failure -j"$1"
    rc=$?
    kill $wm 2>/dev/null
    exit $rc' "$BUILD_DIR" "$(jobs)"

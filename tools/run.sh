#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the signal-path benchmarks.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_dependencies
configure
say "Building"
cmake --build "$BUILD_DIR" -- -j"$(jobs)"

say "Running the signal-path benchmarks"
"$BUILD_DIR/bench/vlk_dsp_bench" "$@"

#!/usr/bin/env bash
# Installs the dependencies, builds everything (every test, the default
# build's benchmark and what tools/run.sh builds) and runs the whole suite.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_dependencies
generate_test_locales
configure
build_targets all vlk_all_tests

say "Running the tests"
# A test that fails fails the run: none gets a second try.
ctest_with_display

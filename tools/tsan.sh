#!/usr/bin/env bash
# Builds the framework and product tests with ThreadSanitizer in a build folder
# of their own and runs the concurrency tests (two instances with audio,
# automation and state threads; the state manager's lock order; the built
# LV2 saved while its blocks run, and its blocks beside a UI's port reports
# and writes through older states' restores; what a host reads after a
# program change or a restore; the calls that reach a host of the suite's
# own, with an editor opened on its thread; the Standalone playing on a JACK
# server, whose threads and message thread share its device) under Xvfb and
# a window manager, as tools/test.sh does. Arguments replace the test
# selection and go to ctest, e.g. tools/tsan.sh -R Preset
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

BUILD_DIR="${VLK_TSAN_BUILD_DIR:-$REPO_ROOT/build-tsan}"

install_dependencies
configure -DVLK_THREAD_SANITIZER=ON -DVLK_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
build_targets vlk_core_parameters_tests vlk_core_state_tests vlk_core_processor_tests vlk_product_tests \
    VLKBrisemont_LV2 vlk_host_tests vlk_host_window_tests

# By default only the tests written to race threads against each other: the
# other tests of these programs take about 25 minutes more under the
# sanitizer, and when last run it reported nothing in them.
if [ $# -eq 0 ]; then
    set -- -R 'ConcurrentInstances|Concurrency|Lv2SaveBesideRun|Lv2PortRace|HostParameterSync|ValidatorProgramChange|HostNews|FrameworkProcessorTest|HostCallback\.|StandaloneJack\.'
fi

say "Running under ThreadSanitizer: $*"
# A report makes the test's process exit non-zero, so ctest fails it.
TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    ctest_with_display "$@"

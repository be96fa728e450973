#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UBSan in a build folder of its
# own and runs the suite under Xvfb and a window manager, as tools/test.sh
# does. Arguments go to ctest, e.g. tools/asan.sh -R SharedCode
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

BUILD_DIR="${VLK_ASAN_BUILD_DIR:-$REPO_ROOT/build-asan}"

install_dependencies
generate_test_locales
configure -DVLK_ADDRESS_SANITIZER=ON -DVLK_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
build_targets vlk_all_tests

# Left out unless asked for, each for a reason the sanitizer brings:
left_out=(
    # They count heap calls through replacements of malloc and free, which
    # the sanitizer's allocator takes the place of: nothing would be counted.
    'AudioPathAllocationTest\.'
    'AudioThreadAllocation\.'
    'BlockDriver\.AudioThreadWorkAllocatesNothing'
    'PlotLayer\.RepeatedPointsFromTheSameSourceAllocateNothing'
    'StandalonePlayerAllocation\.'
    'VelkorinEditorClock\.AnIdleTickAllocatesNothingAndRepaintsNothing'
    # It compares glibc's heap in use (mallinfo2) across editors, a heap the
    # sanitizer's allocator does not use.
    'HostedEditor\.OpensAndClosesRepeatedlyWithoutLeavingThreadsOrMemory'
)
if [ $# -eq 0 ]; then
    # A program nobody here wrote (Ardour, GStreamer, lv2apply, ecasound)
    # has no sanitizer runtime, so it cannot load a plug-in built with one:
    # every test that loads the build into such a program carries the
    # label other_program (tests/host/CMakeLists.txt), and all go by it.
    set -- -E "$(IFS='|'; echo "${left_out[*]}")" -LE '^other_program$'
fi

say "Running under AddressSanitizer and UBSan: $*"
# A report ends the test's process with an error, so ctest fails it. Leak
# checking stays off: JUCE's singletons and the X library keep memory to the
# end on purpose.
ASAN_OPTIONS="detect_leaks=0 abort_on_error=0 ${ASAN_OPTIONS:-}" \
UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 ${UBSAN_OPTIONS:-}" \
    ctest_with_display "$@"

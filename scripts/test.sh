#!/usr/bin/env bash
# Command 2: build and run every test. Installs missing Debian packages, builds
# the plug-ins the host tests load, runs the suites through CTest (under Xvfb
# when there is no display), then builds the concurrency tests (engine analysis,
# parameter controls) with ThreadSanitizer and runs them. Only what the tests need
# is built.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/packages.sh

jobs=$(nproc)
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

# Tests never see the real home folder (the compiler cache stays in the real one).
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"; [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
export HOME="$test_home" XDG_CONFIG_HOME="$test_home/config" XDG_DATA_HOME="$test_home/data" XDG_DATA_DIRS="$test_home/system-data"

if [ -z "${DISPLAY:-}" ]; then
    display=:$((90 + RANDOM % 100))
    Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=$display
fi

cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=Release -DNURE_BUILD_TESTS=ON -DNURE_BUILD_BENCH=OFF
cmake --build build/ci --parallel "$jobs" \
    --target nure_analysis_tests nure_framework_tests nure_engine_tests nure_framework_gui_tests nure_editor_tests \
             nure_host_tests

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNURE_TSAN=ON -DNURE_BUILD_PLUGIN=OFF
cmake --build build/tsan --parallel "$jobs" --target nure_analysis_tests nure_controls_tsan_tests

status=0
ctest --test-dir build/ci --output-on-failure --timeout 600 -j "$jobs" || status=1

# Suppressions may name JUCE internals only, with a reason each (tests/tsan.supp).
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build/tsan --output-on-failure --timeout 900 -j "$jobs" || status=1

exit $status

#!/usr/bin/env bash
# Command 2: build and run every test. Installs missing Debian packages, checks that no tracked
# file holds an unresolved merge conflict (scripts/check-conflict-markers.sh), the formatting
# of the sources (scripts/check-format.sh) and the layer rule (scripts/check-layers.py); each
# stops here on a finding. Then:
#  1. a release build of every deliverable and tool (VST3, LV2, Standalone, render tool,
#     benchmarks, which are built but not run) and every test program, and runs all tests
#     (when there is no display, under Xvfb servers of its own: one per parallel job);
#  2. an AddressSanitizer + UBSan build of every test program, whose host tests load the
#     release bundles, and runs all tests again;
#  3. a ThreadSanitizer build of the concurrency tests (engine analysis, parameter controls,
#     the processor and window under stress, shortened), and runs them.
# Nothing is built twice in one tree; ccache serves whatever did not change.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/packages.sh
# Conflict markers: first that the check finds each kind, then the tree itself.
bash scripts/check-conflict-markers.sh --self-test
bash scripts/check-conflict-markers.sh
bash scripts/check-format.sh
# The layer rule (framework <- engine <- processor <- editor <- plugin) as a check: first that the
# check catches every kind of wrong include, then the tree itself.
python3 scripts/check-layers.py --self-test
python3 scripts/check-layers.py

jobs=$(nproc)
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

# Tests never see the real home folder (the compiler cache stays in the real one).
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
test_home=$(mktemp -d)
xvfb_pids=()
trap 'rm -rf "$test_home"; [ ${#xvfb_pids[@]} -gt 0 ] && kill "${xvfb_pids[@]}" 2>/dev/null || true' EXIT

# Window tests run in parallel, each on an X display of its own, so that none moves another's
# pointer or takes its keyboard focus: without a display of ours, one Xvfb server per parallel
# job, each on a free display number it picks itself, handed out by CTest as the resource
# "displays" (every test asks for one; tests/support/TestEnvironment.cpp points DISPLAY at it).
resource_args=()
if [ -z "${DISPLAY:-}" ]; then
    displays=()
    for ((i = 0; i < jobs; ++i)); do
        number_file="$test_home/display-$i"
        Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
        xvfb_pids+=($!)
        for _ in $(seq 100); do [ -s "$number_file" ] && break; sleep 0.1; done
        number=$(tr -dc '0-9' < "$number_file")
        [ -n "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
        displays+=("{\"id\": \"$number\", \"slots\": 1}")
    done
    export DISPLAY=:$(tr -dc '0-9' < "$test_home/display-0")
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"displays": [%s]}]}\n' \
        "$(IFS=,; echo "${displays[*]}")" > "$test_home/displays.json"
    resource_args=(--resource-spec-file "$test_home/displays.json")
fi

export HOME="$test_home" XDG_CONFIG_HOME="$test_home/config" XDG_DATA_HOME="$test_home/data" XDG_DATA_DIRS="$test_home/system-data"

section() { echo; echo "== $1 ($(date +%H:%M:%S))"; }
status=0
failures=()

# Runs CTest in one build tree; a failure is remembered by name, so the end of the log (which
# may be all a reader sees of it) says which tests failed in which stage.
run_tests() {
    local tree=$1
    shift
    rm -f "$tree/Testing/Temporary/LastTestsFailed.log"
    if ! ctest --test-dir "$tree" "${resource_args[@]}" --output-on-failure "$@"; then
        status=1
        if [ -s "$tree/Testing/Temporary/LastTestsFailed.log" ]; then
            while IFS= read -r line; do failures+=("$tree: ${line#*:}"); done < "$tree/Testing/Temporary/LastTestsFailed.log"
        else
            failures+=("$tree: CTest failed without naming a test")
        fi
    fi
}
sanitizer_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1")

section "release build"
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=Release -DNURE_BUILD_TESTS=ON -DNURE_BUILD_BENCH=ON
cmake --build build/ci --parallel "$jobs"

section "release tests"
run_tests build/ci --timeout 600 -j "$jobs"

section "AddressSanitizer + UBSan build"
cmake -S . -B build/asan -G Ninja "${sanitizer_flags[@]}" -DNURE_ASAN=ON -DNURE_BUILD_PLUGIN=OFF \
    -DNURE_BUILD_TESTS=ON -DNURE_BUILD_BENCH=OFF -DNURE_TEST_BUNDLES_DIR="$PWD/build/ci/Nure_artefacts/Release"
cmake --build build/asan --parallel "$jobs" --target nure_engine_tests nure_framework_tests nure_processor_tests \
    nure_plugin_tests nure_framework_gui_tests nure_editor_tests nure_stress_tests nure_host_tests nure_host_locale_tests \
    nure_standalone_tests

section "AddressSanitizer + UBSan tests"
# Leak suppressions name JUCE internals only, with a reason each (tests/lsan.supp).
ASAN_OPTIONS="detect_leaks=1 strict_string_checks=1 detect_stack_use_after_return=1" \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1" \
    run_tests build/asan --timeout 900 -j "$jobs"

section "ThreadSanitizer build"
cmake -S . -B build/tsan -G Ninja "${sanitizer_flags[@]}" -DNURE_TSAN=ON -DNURE_BUILD_PLUGIN=OFF
cmake --build build/tsan --parallel "$jobs" --target nure_engine_tests nure_controls_tsan_tests nure_callback_guard_tsan_tests \
    nure_stress_tests

section "ThreadSanitizer tests"
# Suppressions may name JUCE internals only, with a reason each (tests/tsan.supp).
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1" NURE_STRESS_SCALE=0.25 \
    run_tests build/tsan --timeout 900 -j "$jobs"

section "done"
if [ ${#failures[@]} -gt 0 ]; then
    echo "Failed tests:"
    printf '  %s\n' "${failures[@]}"
fi
exit $status

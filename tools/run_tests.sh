#!/usr/bin/env bash
# Runs every test through CTest: the plain build (which also runs the whole
# program headless and under Xvfb), then the sanitizer build of the unit tests
# (built here first). Each step's time goes to <build>/test_times.txt, a line
# each, and .ci/run prints them.
set -euo pipefail
build=${1:-build}
asan=${2:-build/asan}
jobs=${3:-$(nproc)}
export HILLVANE_DATA_DIR="$(cd "$build" && pwd)/data"
export HILLVANE_ASSETS_DIR="$(cd "$build" && pwd)/assets"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
times="$build/test_times.txt"
: >"$times"
status=0
if [ -f "$asan/CMakeCache.txt" ]; then
  t0=$SECONDS
  cmake --build "$asan" -j "$jobs" --target hv_all_tests
  echo "build-sanitizer $((SECONDS - t0))" >>"$times"
fi
t0=$SECONDS
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600 || status=1
echo "test-plain $((SECONDS - t0))" >>"$times"
if [ -f "$asan/CTestTestfile.cmake" ]; then
  t0=$SECONDS
  if ! ctest --test-dir "$asan" -j "$jobs" --output-on-failure --timeout 900 -E '^program\.'; then
    # LeakSanitizer's own thread stopper can crash at exit while Mesa's threads
    # are alive ("LeakSanitizer has encountered a fatal error", after every case
    # passed): such a run of a suite says nothing either way, so the failed ones
    # run once more. Any other failure stands.
    if grep -q "LeakSanitizer has encountered a fatal error" "$asan/Testing/Temporary/LastTest.log" 2>/dev/null; then
      echo "run_tests: the leak checker itself failed; running the failed suites once more"
      ctest --test-dir "$asan" --rerun-failed --output-on-failure --timeout 900 || status=1
    else
      status=1
    fi
  fi
  echo "test-sanitizer $((SECONDS - t0))" >>"$times"
fi
echo "run_tests: plain and sanitizer times (s): $(tr '\n' ' ' <"$times")"
exit $status

#!/usr/bin/env bash
# Runs every test through CTest: the plain build (which also runs the whole
# program headless and under Xvfb), then the sanitizer build of the unit tests.
set -euo pipefail
build=${1:-build}
asan=${2:-build/asan}
jobs=${3:-$(nproc)}
export HILLVANE_DATA_DIR="$(cd "$build" && pwd)/data"
export HILLVANE_ASSETS_DIR="$(cd "$build" && pwd)/assets"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600 || status=1
if [ -f "$asan/CTestTestfile.cmake" ]; then
  ctest --test-dir "$asan" -j "$jobs" --output-on-failure --timeout 900 -E '^program\.' || status=1
fi
exit $status

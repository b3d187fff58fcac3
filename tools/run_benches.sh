#!/usr/bin/env bash
# Runs every benchmark on a short setting so they keep working; each prints its figures.
set -euo pipefail
build=${1:-build}
export HV_BENCH_SHORT=1
# Benchmarks live in build/bench; the baked folders sit one level up.
export HILLVANE_DATA_DIR="${HILLVANE_DATA_DIR:-$(cd "$build" && pwd)/data}"
export HILLVANE_ASSETS_DIR="${HILLVANE_ASSETS_DIR:-$(cd "$build" && pwd)/assets}"
status=0
for b in "$build"/bench/*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done
exit $status

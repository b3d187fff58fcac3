#!/usr/bin/env bash
# Runs every benchmark on a short setting so they keep working; each prints its figures.
set -euo pipefail
build=${1:-build}
export HV_BENCH_SHORT=1
status=0
for b in "$build"/bench/*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done
exit $status

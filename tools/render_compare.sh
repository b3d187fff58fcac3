#!/usr/bin/env bash
# Pictures and figures of the render benchmark's views at Low and High, for this
# checkout and for an older commit side by side:
#   bash tools/render_compare.sh [OLD_COMMIT] [OUT]
# OLD_COMMIT defaults to the last commit before the frame work (distance bands,
# road pieces, merged terrain regions); OUT to build/render_compare. The older
# commit is built in a worktree under OUT (a full build with its own bake), then
# both benches run one after the other under the private X server, each once on
# Mesa's default raster threads and once on four. OUT/before and OUT/after hold
# one picture per preset and view; OUT/*.log the benches' figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
old=${1:-c0be702}
out=${2:-$root/build/render_compare}
jobs=${JOBS:-$(nproc)}
mkdir -p "$out"
out=$(cd "$out" && pwd)

make -C "$root" build
tree="$out/tree"
if [ ! -d "$tree" ]; then
  git -C "$root" worktree add --detach "$tree" "$old"
else
  git -C "$tree" checkout -q --detach "$old"
fi
[ -f "$tree/build/CMakeCache.txt" ] || cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$tree/build" -j "$jobs"

bench() { # name, source tree
  local name=$1 src=$2
  mkdir -p "$out/$name"
  (
    cd "$src"
    export HILLVANE_DATA_DIR="$src/build/data" HILLVANE_ASSETS_DIR="$src/build/assets"
    HV_BENCH_SHOTS="$out/$name" "$root/tests/run_xvfb.sh" build/bench/render > "$out/$name.log" 2>&1
    LP_NUM_THREADS=4 "$root/tests/run_xvfb.sh" build/bench/render > "$out/$name-4-threads.log" 2>&1
  )
}
bench before "$tree"
bench after "$root"
for f in before after before-4-threads after-4-threads; do
  echo "== $f"
  grep -E '^(low|high) (kathgodam|hairpin|lake):.*median' "$out/$f.log" || true
done

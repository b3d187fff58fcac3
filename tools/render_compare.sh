#!/usr/bin/env bash
# Pictures and figures of the render benchmark's views at Low and High, for two
# commits side by side:
#   bash tools/render_compare.sh [OLD_COMMIT [NEW_COMMIT]] [OUT]
# OLD_COMMIT defaults to the last commit before the frame work (distance bands,
# road pieces, merged terrain regions), NEW_COMMIT to this checkout as it is;
# `bash tools/render_compare.sh c0be702 07ea68e` compares the frame work alone,
# on the same world. OUT defaults to build/render_compare. Each commit is built
# in a worktree under OUT (a full build with its own bake), then the benches run
# one after the other under the private X server, each once on Mesa's default
# raster threads and once on four. OUT/before and OUT/after hold one picture per
# preset and view; OUT/*.log the benches' figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
old=${1:-c0be702}
new=${2:-}
out=${3:-$root/build/render_compare}
jobs=${JOBS:-$(nproc)}
mkdir -p "$out"
out=$(cd "$out" && pwd)

build_at() { # commit, worktree
  local rev=$1 tree=$2
  if [ ! -d "$tree" ]; then
    git -C "$root" worktree add --detach "$tree" "$rev"
  else
    git -C "$tree" checkout -q --detach "$rev"
  fi
  [ -f "$tree/build/CMakeCache.txt" ] || cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$tree/build" -j "$jobs"
}
build_at "$old" "$out/tree"
if [ -n "$new" ]; then
  build_at "$new" "$out/tree-new"
  newtree="$out/tree-new"
else
  make -C "$root" build
  newtree="$root"
fi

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
bench before "$out/tree"
bench after "$newtree"
for f in before after before-4-threads after-4-threads; do
  echo "== $f"
  grep -E '^(low|high) (kathgodam|hairpin|lake):.*median' "$out/$f.log" || true
done

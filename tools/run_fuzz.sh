#!/usr/bin/env bash
# Builds the loaders' fuzz targets with libFuzzer (clang) in their own build folder
# and runs each for a fixed number of inputs over a seed corpus made from the baked
# files. Any crash, hang or sanitizer report fails the step.
#   tools/run_fuzz.sh [plain build folder (baked files)] [fuzz build folder] [jobs]
set -euo pipefail
build=${1:-build}
fuzz=${2:-build/fuzz}
jobs=${3:-$(nproc)}
data="$build/data"
assets="$build/assets"
if [ ! -f "$data/heights.bin" ] || [ ! -f "$assets/anim/clips.bin" ]; then
  echo "fuzz: no baked files in $build (run make build first)" >&2
  exit 1
fi
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is missing (tools/setup_deps.sh installs it)" >&2
  exit 1
fi
generator=""
command -v ninja >/dev/null 2>&1 && generator="-G Ninja"
if [ ! -f "$fuzz/CMakeCache.txt" ]; then
  cmake -S . -B "$fuzz" $generator -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DHV_FUZZ=ON -DHV_TESTS_ONLY=ON >/dev/null
fi
cmake --build "$fuzz" -j "$jobs" --target hv_fuzz

start=$(date +%s)
corpus="$fuzz/corpus"
rm -rf "$corpus" "$fuzz/crashes"
mkdir -p "$fuzz/crashes"
seed() { # seed <target> <name> : standard input becomes one seed file
  mkdir -p "$corpus/$1"
  cat >"$corpus/$1/$2"
}

# heights: the tiled form (odd first byte) of the grid's first rows, and a short file.
{ printf '\001'; head -c 16384 "$data/heights.bin"; } | seed heights tiled
head -c 4000 "$data/heights.bin" | seed heights short
# road surface: the whole bake, and the bake with only its first sections.
{ cat "$data/road_surface.json"; printf '\000'; cat "$data/road_surface.bin"; } | seed road_surface whole
{ cat "$data/road_surface.json"; printf '\000'; head -c 8800 "$data/road_surface.bin"; } | seed road_surface head
# road points with the world's named places.
{ cat "$data/road.json"; printf '\000'; cat "$data/world_info.json"; } | seed road_points whole
{ printf '{"main": [[100,500,100],[110,501,100],[120,502,104]], "mall": [[300,1900,300],[310,1900,300],[320,1900,305]]}'
  printf '\000{"lake": {"center_x": 310, "center_z": 300, "water_y": 1900}}'; } | seed road_points short
# config files: settings, progress and a travel log like the game writes.
printf '[graphics]\npreset=2\nrender_scale=85\n[audio]\nmaster=80\nmusic=[1, 2.5, "x"]\n[player]\nname="Asha"\nvehicle="bike"\ncharacter=3\n[update]\nurl="https://example.org/v.json"\n' | seed config settings
printf '[progress]\nx=12000.5\nz=9000.25\nyaw=-1.5\nvehicle="car"\nroad_dist=2400.0\n' | seed config progress
printf '\357\273\277; by hand\n[display]\nfullscreen=true\nres_index=2\nquality=1\n' | seed config old
journey='{"best_climb_s":1800.5,"climbs":1,"places":{"Kathgodam":{"at":1700000000,"best_s":10.0,"first_s":10.0,"times":2},"Jeolikote":{"at":1700000600,"best_s":0.0,"first_s":900.0,"times":1}},"total_m":34000.0,"total_seconds":2400.0,"trips":3,"updated":1700001000,"v":1,"wallet":{"earned":300,"spent":0}}'
printf '%s' "$journey" | seed journey record
printf '[journey]\njson="%s"\n' "$(printf '%s' "$journey" | sed 's/"/\\"/g')" | seed journey file
printf '[journey]\njson="{}"\n' | seed journey empty
# clips and models as baked.
seed clips whole <"$assets/anim/clips.bin"
head -c 20000 "$assets/anim/clips.bin" | seed clips head
mkdir -p "$corpus/gltf"
for m in "$assets"/models/*.glb "$assets"/characters/arjun.glb; do cp "$m" "$corpus/gltf/"; done
# a pack of a few small data files, made by the game's own pack tool.
packsrc="$fuzz/pack_src"
rm -rf "$packsrc"
mkdir -p "$packsrc/data" "$packsrc/assets"
cp "$data/build.json" "$data/world_info.json" "$data/guardrails.json" "$packsrc/data/"
head -c 3000 "$data/places.json" >"$packsrc/assets/notes.txt"
mkdir -p "$corpus/pack"
"$build/make_pack" "$packsrc" "$corpus/pack/small.pck" >/dev/null

# Inputs per target: each runs well under half a minute here.
declare -A runs=(
  [heights]=800 [road_surface]=6000 [road_points]=3000 [config]=30000
  [journey]=200000 [clips]=25000 [gltf]=4000 [pack]=15000
)
declare -A max_len=(
  [heights]=20000 [road_surface]=420000 [road_points]=60000 [config]=8192
  [journey]=8192 [clips]=330000 [gltf]=1200000 [pack]=8192
)
status=0
for t in heights road_surface road_points config journey clips gltf pack; do
  t0=$(date +%s)
  log="$fuzz/fuzz_$t.log"
  if "$fuzz/fuzz_$t" -runs="${runs[$t]}" -max_len="${max_len[$t]}" -timeout=10 -rss_limit_mb=3072 \
      -max_total_time=40 -print_final_stats=1 -artifact_prefix="$fuzz/crashes/$t-" \
      "$corpus/$t" >"$log" 2>&1; then
    done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "fuzz: $t: ${done_runs:-?} inputs in $(( $(date +%s) - t0 )) s, no crash"
  else
    echo "fuzz: $t FAILED (log $log, input in $fuzz/crashes/)" >&2
    tail -40 "$log" >&2
    status=1
  fi
done
echo "fuzz: all targets in $(( $(date +%s) - start )) s"
exit $status

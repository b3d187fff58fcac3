#!/usr/bin/env bash
# The game's folders stand in layers: a folder includes only the engine, itself
# and the folders listed for it below (each folder's README says the same).
# Nothing includes world/ but world/ and main.cpp.
#   check_layers.sh [SRC_DIR] [BREAKS_FILE]
# Includes that still break the order are listed in tools/layer_breaks.txt, a
# "file -> header" line each; they are printed as work left. An include that
# breaks the order and is not listed fails, and so does a listed line that no
# longer breaks it (so the list only shrinks).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=${1:-$here/../src/game}
breaks=${2:-$here/layer_breaks.txt}

declare -A may=(
  [core]=""
  [terrain]="core"
  [economy]="core"
  [update]="core"
  [places]="core terrain"
  [nature]="core terrain places"
  [vehicles]="core terrain places nature economy"
  [people]="core terrain places nature economy vehicles"
  [jobs]="core terrain places nature economy vehicles people"
  [online]="core terrain places nature economy vehicles people jobs"
  [menus]="core terrain places nature economy vehicles people jobs online update"
  [world]="*"
)

found=$(mktemp)
trap 'rm -f "$found"' EXIT
status=0
for dir in "$src"/*/; do
  folder=$(basename "$dir")
  if [ -z "${may[$folder]+x}" ]; then
    echo "check_layers: src/game/$folder/ has no place in the order (add it to tools/check_layers.sh)"
    status=1
    continue
  fi
  allowed=" ${may[$folder]} "
  [ "$allowed" = " * " ] && continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    header=$(sed -E 's/.*#include "game\/([^"]+)".*/\1/' <<<"${hit#*:}")
    to=${header%%/*}
    [ "$to" = "$folder" ] && continue
    case "$allowed" in *" $to "*) continue ;; esac
    echo "$folder/${file#"$dir"} -> $header" >>"$found"
  done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"game/[a-z_]+/' "$dir" --include='*.h' --include='*.cpp' || true)
done

listed=$(mktemp)
trap 'rm -f "$found" "$listed"' EXIT
grep -vE '^[[:space:]]*(#|$)' "$breaks" 2>/dev/null | sort -u >"$listed" || true
sort -u -o "$found" "$found"

new=$(comm -23 "$found" "$listed")
gone=$(comm -13 "$found" "$listed")
left=$(comm -12 "$found" "$listed" | wc -l)
if [ -n "$new" ]; then
  echo "check_layers: these includes go against the folders' order:"
  sed 's/^/  /' <<<"$new"
  status=1
fi
if [ -n "$gone" ]; then
  echo "check_layers: these lines of tools/layer_breaks.txt are mended; take them out:"
  sed 's/^/  /' <<<"$gone"
  status=1
fi
echo "check_layers: $left include(s) still against the order (tools/layer_breaks.txt)"
exit $status

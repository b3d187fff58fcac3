#!/usr/bin/env bash
# The game's folders stand in layers: a folder includes only the engine, itself
# and the folders listed for it below (each folder's README says the same).
# Nothing includes world/ but world/ and main.cpp. Prints every include that
# goes against the order and fails if there is one.
#   check_layers.sh [SRC_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=${1:-$here/../src/game}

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

status=0
files=0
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
    header=$(sed -E 's/.*#[[:space:]]*include[[:space:]]+"game\/([^"]+)".*/\1/' <<<"${hit#*:}")
    to=${header%%/*}
    [ "$to" = "$folder" ] && continue
    case "$allowed" in *" $to "*) continue ;; esac
    echo "check_layers: $folder/${file#"$dir"} includes $header, above it"
    status=1
  done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"game/[a-z_]+/' "$dir" --include='*.h' --include='*.cpp' || true)
  files=$((files + $(find "$dir" \( -name '*.h' -o -name '*.cpp' \) | wc -l)))
done
[ $status -eq 0 ] && echo "check_layers: the $files files below world/ include only the folders under their own"
exit $status

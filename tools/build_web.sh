#!/usr/bin/env bash
# Configures and builds the browser build in <web build folder> (default build-web)
# with emscripten, after tools/setup_web.sh has made its libraries and the desktop
# build has baked build/data and build/assets (packed into hillvane.data). The page
# files of web/ are copied next to hillvane.js, hillvane.wasm and hillvane.data.
#
#   bash tools/build_web.sh [web build folder] [desktop build folder]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WEB="${1:-build-web}"
DESKTOP="${2:-build}"
case "$WEB" in /*) ;; *) WEB="$ROOT/$WEB" ;; esac
case "$DESKTOP" in /*) ;; *) DESKTOP="$ROOT/$DESKTOP" ;; esac
JOBS="${HV_JOBS:-$(nproc 2>/dev/null || echo 4)}"
[ "$JOBS" -gt 6 ] && JOBS=6
source "$ROOT/tools/web_env.sh"

for d in data assets; do
  if [ ! -d "$DESKTOP/$d" ]; then
    echo "build_web: $DESKTOP/$d is missing: build the desktop tree first (make build)" >&2
    exit 1
  fi
done

GEN=()
command -v ninja >/dev/null 2>&1 && GEN=(-G Ninja)
if [ ! -f "$WEB/CMakeCache.txt" ]; then
  emcmake cmake -S "$ROOT" -B "$WEB" "${GEN[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DHV_DESKTOP_BUILD="$DESKTOP" -DHV_WEB_DEPS="$WEB/deps"
fi
# The package is made at link time: a newer bake means a new link.
if [ -f "$WEB/hillvane.data" ] && [ -n "$(find "$DESKTOP/data" "$DESKTOP/assets" -newer "$WEB/hillvane.data" -print -quit)" ]; then
  rm -f "$WEB/hillvane.js"
fi
cmake --build "$WEB" -j "$JOBS" --target hillvane
if [ -d "$ROOT/web" ]; then
  cp -R "$ROOT/web/." "$WEB/"
fi
du_of() { [ -f "$1" ] && du -k "$1" | cut -f1 || echo 0; }
total=$(( $(du_of "$WEB/hillvane.wasm") + $(du_of "$WEB/hillvane.data") + $(du_of "$WEB/hillvane.js") ))
echo "web: built $WEB/hillvane.{js,wasm,data} ($(( total / 1024 )) MB to download)"

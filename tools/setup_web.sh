#!/usr/bin/env bash
# Gets everything the browser build needs, then leaves: Debian's emscripten (and
# binaryen, which it pulls in), and wasm builds of the libraries the game links
# that have no header-only form (FreeType, HarfBuzz, libsodium), made from
# Debian's own source packages into <web build>/deps/. Each library is built once
# and kept; a second run only checks. Safe to run without a terminal.
#
#   bash tools/setup_web.sh [web build folder, default build-web]
#
# The sources come through `apt-get source` with a private sources list made from
# this machine's own deb lines (turned into deb-src), with its own lists and cache
# folders, so the system's apt set-up is not touched.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WEB="${1:-build-web}"
case "$WEB" in /*) ;; *) WEB="$ROOT/$WEB" ;; esac
DEPS="$WEB/deps"
SRC="$DEPS/src"
JOBS="${HV_JOBS:-$(nproc 2>/dev/null || echo 4)}"
[ "$JOBS" -gt 6 ] && JOBS=6

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# --- the toolchain ---------------------------------------------------------------
APT_SYSTEM_UPDATED=0
install_missing() { # Debian packages -> installed through the system's apt
  local need=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then need+=("$p"); fi
  done
  [ ${#need[@]} -gt 0 ] || return 0
  echo "setup_web: installing ${need[*]}"
  if [ "$APT_SYSTEM_UPDATED" = 0 ]; then
    $SUDO apt-get update -q </dev/null
    APT_SYSTEM_UPDATED=1
  fi
  $SUDO apt-get install -y -q --no-install-recommends "${need[@]}" </dev/null
}
install_missing emscripten binaryen dpkg-dev

source "$ROOT/tools/web_env.sh"

mkdir -p "$DEPS/lib" "$DEPS/include" "$SRC"

smoke() {
  local d="$DEPS/smoke"
  mkdir -p "$d"
  cat >"$d/smoke.cpp" <<'EOF'
#include <GLES3/gl3.h>
#include <AL/alc.h>
#include <emscripten/fetch.h>
#include <emscripten/html5.h>
#include <emscripten/websocket.h>
#include <string>
int main() { return std::string("ok").size() == 2 ? 0 : 1; }
EOF
  em++ -O1 "$d/smoke.cpp" -o "$d/smoke.js" -sFETCH=1 -lwebsocket.js -lopenal -lidbfs.js \
    -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 >"$d/log" 2>&1
}
if [ ! -f "$DEPS/.toolchain-ok" ]; then
  if ! smoke; then
    if [ -z "${EM_CACHE:-}" ]; then
      echo "setup_web: the packaged system libraries are not enough; building a writable copy"
      rm -rf "$WEB/em-cache"
      cp -a /usr/share/emscripten/cache "$WEB/em-cache"
      export EM_CACHE="$WEB/em-cache" EM_FROZEN_CACHE=0
    fi
    if ! smoke; then
      cat "$DEPS/smoke/log" >&2
      echo "setup_web: emscripten cannot build a test program (see above)" >&2
      exit 1
    fi
  fi
  touch "$DEPS/.toolchain-ok"
fi

# --- Debian source packages through a private apt set-up ------------------------
APT_DIR="$DEPS/apt"
APT_OPTS=(-o "Dir::Etc::SourceList=$APT_DIR/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
          -o "Dir::State::Lists=$APT_DIR/lists" -o "Dir::Cache=$APT_DIR/cache"
          -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")

# One deb-src line for every deb line of the machine's own lists (one-line and deb822).
make_sources_list() {
  mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
  local out="$APT_DIR/sources.list"
  : >"$out"
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f" >>"$out"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && enabled != "no" && uris != "" && suites != "") {
          n = split(uris, u, " "); m = split(suites, s, " ")
          for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) {
            line = "deb-src "
            if (signed != "") line = line "[signed-by=" signed "] "
            print line u[i] " " s[j] " " comps
          }
        }
        types = uris = suites = comps = signed = enabled = ""
      }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      {
        key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
        if (key == "types") types = $0
        else if (key == "uris") uris = $0
        else if (key == "suites") suites = $0
        else if (key == "components") comps = $0
        else if (key == "signed-by") signed = $0
        else if (key == "enabled") enabled = tolower($0)
      }
      END { flush() }' "$f" >>"$out"
  done
  if [ ! -s "$out" ]; then
    echo "setup_web: this machine's apt lists have no deb lines to take sources from" >&2
    exit 1
  fi
}

APT_UPDATED=0
fetch_source() { # package -> prints the unpacked source folder
  local pkg="$1"
  local have
  have=$(find "$SRC/$pkg" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n 1 || true)
  if [ -n "$have" ]; then echo "$have"; return; fi
  if [ "$APT_UPDATED" = 0 ]; then
    make_sources_list
    # A list that has no sources index only costs a warning; a missing package fails below.
    apt-get "${APT_OPTS[@]}" -q update </dev/null >&2 || echo "setup_web: some source lists could not be read" >&2
    APT_UPDATED=1
  fi
  rm -rf "$SRC/$pkg.tmp"
  mkdir -p "$SRC/$pkg.tmp"
  (cd "$SRC/$pkg.tmp" && apt-get "${APT_OPTS[@]}" -q source "$pkg" </dev/null >&2)
  rm -rf "$SRC/$pkg"
  mkdir -p "$SRC/$pkg"
  local dir
  dir=$(find "$SRC/$pkg.tmp" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  if [ -z "$dir" ]; then
    echo "setup_web: apt-get source $pkg gave no source folder" >&2
    exit 1
  fi
  mv "$dir" "$SRC/$pkg/"
  rm -rf "$SRC/$pkg.tmp"
  echo "$SRC/$pkg/$(basename "$dir")"
}

# --- FreeType: glyph outlines and bitmaps ------------------------------------------
if [ ! -f "$DEPS/.freetype-ok" ]; then
  echo "setup_web: building FreeType for wasm"
  ft=$(fetch_source freetype)
  rm -rf "$DEPS/build/freetype"
  emcmake cmake -S "$ft" -B "$DEPS/build/freetype" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$DEPS" -DBUILD_SHARED_LIBS=OFF \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >"$DEPS/freetype.log" 2>&1
  cmake --build "$DEPS/build/freetype" -j "$JOBS" >>"$DEPS/freetype.log" 2>&1
  cmake --install "$DEPS/build/freetype" >>"$DEPS/freetype.log" 2>&1
  touch "$DEPS/.freetype-ok"
fi

# --- HarfBuzz: text shaping (Devanagari needs it); its one-file build ---------------
if [ ! -f "$DEPS/.harfbuzz-ok" ]; then
  echo "setup_web: building HarfBuzz for wasm"
  hb=$(fetch_source harfbuzz)
  b="$DEPS/build/harfbuzz"
  rm -rf "$b"
  mkdir -p "$b" "$DEPS/include/harfbuzz"
  em++ -O2 -std=c++17 -fno-exceptions -fno-rtti -DHB_NO_MT \
    -c "$hb/src/harfbuzz.cc" -o "$b/harfbuzz.o" >"$DEPS/harfbuzz.log" 2>&1
  rm -f "$DEPS/lib/libharfbuzz.a"
  emar rcs "$DEPS/lib/libharfbuzz.a" "$b/harfbuzz.o"
  for h in "$hb"/src/hb.h "$hb"/src/hb-*.h; do
    case "$(basename "$h")" in
      hb-ft.h|hb-glib.h|hb-gobject*.h|hb-icu.h|hb-graphite2.h|hb-coretext.h|hb-directwrite.h|hb-gdi.h|hb-uniscribe.h) ;;
      *) cp "$h" "$DEPS/include/harfbuzz/" ;;
    esac
  done
  touch "$DEPS/.harfbuzz-ok"
fi

# --- libsodium: the update manifest's signature check -------------------------------
if [ ! -f "$DEPS/.sodium-ok" ]; then
  echo "setup_web: building libsodium for wasm"
  so=$(fetch_source libsodium)
  b="$DEPS/build/libsodium"
  rm -rf "$b"
  cp -a "$so" "$b"
  # (autoconf, automake and libtool make the configure script where the source has none.)
  [ -x "$b/configure" ] || install_missing autoconf automake libtool
  (cd "$b" && { [ -x configure ] || ./autogen.sh -s >"$DEPS/libsodium.log" 2>&1; } &&
    emconfigure ./configure --prefix="$DEPS" --disable-shared --enable-static \
      --host=wasm32-unknown-emscripten --disable-asm --disable-ssp --without-pthreads >>"$DEPS/libsodium.log" 2>&1 &&
    emmake make -j "$JOBS" >>"$DEPS/libsodium.log" 2>&1 &&
    emmake make install >>"$DEPS/libsodium.log" 2>&1)
  touch "$DEPS/.sodium-ok"
fi

echo "setup_web: ready (libraries in $DEPS)"

#!/usr/bin/env bash
# Installs the Debian packages the game, its bake tools and its tests need
# (clang with its runtime only for the loaders' fuzz targets; the game builds with g++).
# Does nothing when everything is already present. Safe to run without a terminal.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libepoxy-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0 xvfb xauth
  libglm-dev libtinygltf-dev libstb-dev
  libfreetype-dev libharfbuzz-dev fonts-noto-core
  libopenal-dev
  libcurl4-openssl-dev libssl-dev libboost-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev
  espeak-ng vorbis-tools
  libvorbis-dev
  libsodium-dev
  clang libclang-rt-14-dev
  libsqlite3-dev libsodium-dev
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q </dev/null
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null

#!/usr/bin/env bash
# What the browser test needs: Debian's Chromium and Node.js, and the pinned
# playwright-core from tools/web_test/package-lock.json (npm ci, local to that
# folder; Playwright's own browser download is never used).
set -euo pipefail
cd "$(dirname "$0")/.."

PKGS=(chromium nodejs npm)
missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    # A node from elsewhere on the PATH will do as well as Debian's.
    if [ "$p" != chromium ] && command -v "${p/nodejs/node}" >/dev/null 2>&1; then continue; fi
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup-web-test: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q </dev/null
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi

dir=tools/web_test
want=$(node -e 'const l=require("./'$dir'/package-lock.json");process.stdout.write(l.packages["node_modules/playwright-core"].version)')
have=$(node -e 'try{process.stdout.write(require("./'$dir'/node_modules/playwright-core/package.json").version)}catch(e){}')
if [ "$want" != "$have" ]; then
  echo "setup-web-test: npm ci in $dir (playwright-core $want)"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefix "$dir" --no-audit --no-fund --prefer-offline </dev/null
fi

# Sourced by tools/setup_web.sh and tools/build_web.sh with WEB set to the web build folder.
# Debian's emscripten runs its JavaScript tools with the machine's node, which must
# find Debian's node modules (acorn and friends); node from elsewhere does not look
# there on its own.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# Debian ships emscripten's system libraries ready built in a frozen cache. Where that
# cache was not enough, setup_web.sh made a writable copy under the web build folder.
if [ -z "${EM_CACHE:-}" ] && [ -f "$WEB/em-cache/sysroot_install.stamp" ]; then
  export EM_CACHE="$WEB/em-cache" EM_FROZEN_CACHE=0
fi

#!/usr/bin/env bash
# Runs a command inside a private Xvfb server on a free display, drawing with
# Mesa's software GL, and stops the server afterwards.
#   tests/run_xvfb.sh <command> [args...]
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "run_xvfb: Xvfb is not installed" >&2
  exit 1
fi
fifo=$(mktemp -u "${TMPDIR:-/tmp}/hv_xvfb.XXXXXX")
mkfifo "$fifo"
# -displayfd picks a free display number and tells us which one.
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
xpid=$!
display=""
# Waits as long as Xvfb takes to start on a busy machine; a hang is for CTest to end.
read -r -t 300 display <"$fifo" || true
rm -f "$fifo"
if [ -z "$display" ]; then
  echo "run_xvfb: Xvfb did not start" >&2
  kill "$xpid" 2>/dev/null
  exit 1
fi
export DISPLAY=":$display"
export LIBGL_ALWAYS_SOFTWARE=1
export SDL_VIDEODRIVER=x11
"$@"
status=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
exit $status

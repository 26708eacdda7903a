#!/bin/sh
# Runs a test program on a virtual X display; skips (exit 77) where there is none to be had.
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "skipped: xvfb-run is not installed (Debian: apt-get install xvfb xauth)"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"

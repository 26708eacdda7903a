#!/bin/sh
# Runs a test program on a virtual X display of its own; skips (exit 77) where there is none.
# Xvfb picks a free display itself (-displayfd), so that tests started side by side never share
# or steal one another's display, as "xvfb-run -a" can when two start at once.
# -noreset: the server would otherwise reset whenever its last client leaves, and refuse the
# next test's window meanwhile.
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "skipped: Xvfb is not installed (Debian: apt-get install xvfb)"
  exit 77
fi
dir=$(mktemp -d) || exit 1
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
# The server writes its display number once it takes connections.
read -r number <"$dir/display"
if [ -z "$number" ]; then
  echo "Xvfb did not start:"
  cat "$dir/xvfb.log"
  exit 1
fi
DISPLAY=":$number" SDL_VIDEODRIVER=x11 "$@"

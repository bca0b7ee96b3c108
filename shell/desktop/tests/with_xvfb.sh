#!/usr/bin/env bash
# Runs a command on a private Xvfb screen of 1600x1000x24. The server picks a free display
# itself (-displayfd), so parallel runs never race for a number the way `xvfb-run -a` can, and
# it is stopped and waited for before this script returns.
#   with_xvfb.sh COMMAND [ARGS...]
set -uo pipefail
scratch=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill -TERM "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
# The display number is written once the server accepts connections.
for _ in $(seq 100); do
  grep -q '^[0-9][0-9]*$' "$scratch/display" 2>/dev/null && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb failed to start:"; cat "$scratch/xvfb.log"; exit 1; }
  sleep 0.1
done
display=$(head -n 1 "$scratch/display")
[ -n "$display" ] || { echo "Xvfb gave no display within 10 s"; exit 1; }

DISPLAY=":$display" "$@"

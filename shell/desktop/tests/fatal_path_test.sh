#!/usr/bin/env bash
# Without any display the program cannot start: it must write the fatal message to stderr, show
# nothing and end with a non-zero status. Arguments are ignored, so they change nothing.
#   fatal_path_test.sh DOMIVEL
set -uo pipefail
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

expected="erreur lors de l'execution de l'application Domivel (GTK/WebKitGTK) : "
failures=0
for args in "" "--help" "--version --inspect"; do
  # shellcheck disable=SC2086 # the arguments are meant to split
  env -u DISPLAY -u WAYLAND_DISPLAY -u GDK_BACKEND HOME="$scratch" \
      XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" XDG_CONFIG_HOME="$scratch/config" \
      timeout 30 "$program" $args >"$scratch/out" 2>"$scratch/err"
  status=$?
  if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
    echo "FAIL [$args]: status $status, expected a failure"; failures=$((failures + 1))
  fi
  if ! grep -qF -- "$expected" "$scratch/err"; then
    echo "FAIL [$args]: stderr lacks the fatal message:"; cat "$scratch/err"; failures=$((failures + 1))
  fi
  if [ -s "$scratch/out" ]; then
    echo "FAIL [$args]: unexpected stdout:"; cat "$scratch/out"; failures=$((failures + 1))
  fi
  if [ -e "$scratch/data/fr.domivel.locations" ]; then
    echo "FAIL [$args]: a profile was created although nothing started"; failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "fatal path: ok ($(grep -F -- "$expected" "$scratch/err"))"
exit $((failures > 0))

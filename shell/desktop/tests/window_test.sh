#!/usr/bin/env bash
# Window checks, run on an Xvfb screen (with_xvfb.sh). Each check starts the program with fresh HOME and XDG
# folders, drives it with xdotool, and stops it with SIGTERM (a clean exit is part of the check).
#   window_test.sh CHECK DOMIVEL FIXTURE_PROGRAM DRAG_SOURCE OUTPUT_DIR
# CHECK: product   the shipped program shows its page in a 1280x800 window "Domivel"
#        profile   local storage survives a restart; a crashed page process is reloaded
#        dialogs   confirm()/alert() open our own dialog windows and return the answer
#        links     external links go to the system's handler, the window stays on the page
#        downloads blob downloads land in the downloads folder, never overwriting
#        drop      a file dropped on the page reaches it, but the window does not leave the page
set -uo pipefail
check=$1 domivel=$2 fixture=$3 drag_source=$4 out_dir=$5
mkdir -p "$out_dir"
scratch=$(mktemp -d)
pid=""
helper_pid=""

cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null; fi
  if [ -n "$helper_pid" ]; then kill -KILL "$helper_pid" 2>/dev/null; wait "$helper_pid" 2>/dev/null; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($check): $*"
  for f in "$scratch"/run*.out "$scratch"/run*.err; do
    [ -s "$f" ] && { echo "--- $(basename "$f")"; tail -n 40 "$f"; }
  done
  exit 1
}

export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
       XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime" \
       GDK_BACKEND=x11 NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

run=0
start() {  # start PROGRAM [ARGS...]: runs it in the background, output in run<N>.out/.err
  run=$((run + 1))
  stdout="$scratch/run$run.out"
  stderr="$scratch/run$run.err"
  "$@" >"$stdout" 2>"$stderr" &
  pid=$!
}

stop() {  # SIGTERM, then the process must end by itself with status 0
  kill -TERM "$pid" || fail "the program was gone before SIGTERM"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "still running 10 s after SIGTERM"
  wait "$pid"
  local status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
}

# WebKit writes the page's console messages on the program's stderr.
wait_for_console() {  # wait_for_console FIXED_TEXT [SECONDS]
  local deadline=$((SECONDS + ${2:-30}))
  until grep -qF -- "CONSOLE LOG $1" "$stderr"; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for '$1'"
    [ "$SECONDS" -lt "$deadline" ] || fail "no '$1' in the page's console"
    sleep 0.1
  done
}

domivel_windows() {  # visible windows of our process titled exactly "Domivel"
  xdotool search --all --onlyvisible --pid "$pid" --name '^Domivel$' 2>/dev/null
}

main_window() {
  local deadline=$((SECONDS + 30)) ids
  until ids=$(domivel_windows) && [ -n "$ids" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its window appeared"
    [ "$SECONDS" -lt "$deadline" ] || fail "no window titled 'Domivel'"
    sleep 0.1
  done
  window=$(head -n 1 <<<"$ids")
  [ "$(xdotool getwindowname "$window")" = "Domivel" ] || fail "window title is '$(xdotool getwindowname "$window")'"
}

expect_geometry() {
  local geometry
  geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
  [ "$geometry" = "1280x800" ] || fail "window geometry is '$geometry', expected 1280x800"
}

screenshot_until_drawn() {  # screenshot_until_drawn FILE: waits until the page is painted
  local deadline=$((SECONDS + 30)) colours=0 previous="$scratch/previous.png"
  until [ "$colours" -gt 100 ]; do  # a blank view is one plain colour
    [ "$SECONDS" -lt "$deadline" ] || fail "the window stays blank ($colours colours in $1)"
    sleep 0.25
    colours=0
    import -window "$window" "$1" 2>/dev/null && colours=$(identify -format '%k' "$1")
  done
  # Then give the page a moment to settle, so the picture shows it complete; a page that keeps
  # animating is fine too.
  deadline=$((SECONDS + 5))
  while [ "$SECONDS" -lt "$deadline" ]; do
    cp "$1" "$previous"
    sleep 0.5
    import -window "$window" "$1" 2>/dev/null || fail "cannot take a screenshot"
    [ "$(compare -metric AE "$1" "$previous" null: 2>&1)" = "0" ] && break
  done
}

descendants() {  # every process below $1
  local child
  for child in $(ps -o pid= --ppid "$1"); do echo "$child"; descendants "$child"; done
}

next_dialog() {  # waits for a second "Domivel" window (a dialog of ours) and sets $dialog
  local deadline=$((SECONDS + 30)) id
  dialog=""
  while [ -z "$dialog" ]; do
    for id in $(domivel_windows); do [ "$id" != "$window" ] && dialog=$id; done
    [ -n "$dialog" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for a dialog"
    [ "$SECONDS" -lt "$deadline" ] || fail "no dialog window appeared"
    sleep 0.1
  done
}

answer_dialog() {  # answer_dialog KEY
  xdotool windowfocus --sync "$dialog" key --clearmodifiers "$1" || fail "cannot press $1 in the dialog"
}

case "$check" in
  product)
    start "$domivel"
    main_window
    expect_geometry
    if command -v xprop >/dev/null; then  # x11-utils
      xprop -id "$window" _NET_WM_ICON | grep -qF "Icon (32 x 32)" || fail "no 32x32 window icon"
    else
      echo "note: xprop missing, window icon not checked"
    fi
    screenshot_until_drawn "$out_dir/domivel.png"
    stop
    grep -qF "erreur lors de l'execution" "$stderr" && fail "fatal message on a normal run"
    ;;

  profile)
    start "$fixture"
    main_window
    expect_geometry
    wait_for_console "fixture: visits=1 viewport=1280x800 origin=domivel://app secure=true"
    wait_for_console "fixture: fallback=200 text/html"
    screenshot_until_drawn "$out_dir/fixture.png"
    # Kill the page's process: the window stays and the page comes back (a second visit).
    web_processes=$(for p in $(descendants "$pid"); do
      [ "$(cat /proc/"$p"/comm 2>/dev/null)" = "WebKitWebProces" ] && echo "$p"; done)
    [ -n "$web_processes" ] || fail "no WebKitWebProcess below the program"
    kill -KILL $web_processes
    wait_for_console "fixture: visits=2 "
    stop
    [ -d "$XDG_DATA_HOME/fr.domivel.locations" ] || fail "no profile in \$XDG_DATA_HOME/fr.domivel.locations"
    start "$fixture"
    main_window
    wait_for_console "fixture: visits=3 "
    stop
    ;;

  dialogs)
    start "$fixture" dialogs.html
    main_window
    next_dialog
    import -window "$dialog" "$out_dir/confirm-dialog.png" 2>/dev/null
    answer_dialog Return
    wait_for_console "fixture: first=true"
    next_dialog
    answer_dialog Escape
    wait_for_console "fixture: second=false"
    next_dialog
    answer_dialog Return
    wait_for_console "fixture: alert-closed"
    next_dialog  # stopping with a dialog open still ends cleanly
    stop
    ;;

  links)
    # A stand-in for the system's handlers: it records what it is asked to open.
    opened="$scratch/opened.txt"
    : >"$opened"
    printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$opened" >"$scratch/opener.sh"
    chmod +x "$scratch/opener.sh"
    mkdir -p "$XDG_DATA_HOME/applications"
    cat >"$XDG_DATA_HOME/applications/domivel-test-opener.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Ouvreur de test
Exec=$scratch/opener.sh %u
NoDisplay=true
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/ftp;text/plain;
DESKTOP
    {
      echo "[Default Applications]"
      for kind in x-scheme-handler/http x-scheme-handler/https x-scheme-handler/mailto \
                  x-scheme-handler/ftp text/plain; do
        echo "$kind=domivel-test-opener.desktop"
      done
    } >"$XDG_CONFIG_HOME/mimeapps.list"

    start "$fixture" links.html
    main_window
    wait_for_console "fixture: links-ready"
    # Real clicks: the page may open a new window only from a user's gesture.
    row=0
    for label in "Aide (nouvel onglet)" "Écrire" "Fichier local" "Nouvelle fenêtre" "FTP" "Où suis-je ?"; do
      xdotool mousemove --window "$window" 300 $((60 + 120 * row)) click 1 || fail "cannot click '$label'"
      wait_for_console "fixture: clicked $label"
      row=$((row + 1))
      sleep 0.3
    done
    wait_for_console "fixture: still-here domivel://app/links.html"
    sleep 0.5  # the handler runs asynchronously
    stop
    expected=$'https://example.com/aide\nmailto:contact@example.com\nhttps://example.com/nouvelle'
    [ "$(cat "$opened")" = "$expected" ] || fail "handed to the system: '$(cat "$opened")'"
    grep -qF "navigation refusée (ftp:)" "$stderr" || fail "the ftp link was not refused"
    ;;

  downloads)
    echo 'XDG_DOWNLOAD_DIR="$HOME/Téléchargements"' >"$XDG_CONFIG_HOME/user-dirs.dirs"
    downloads="$HOME/Téléchargements"
    start "$fixture" download.html
    main_window
    wait_for_console "fixture: downloads-requested"
    deadline=$((SECONDS + 30))
    expected=$'Recu_REC-TEST (1).txt\nRecu_REC-TEST.txt\nevasion.txt'
    until [ "$(ls -A "$downloads" 2>/dev/null | LC_ALL=C sort)" = "$expected" ]; do
      [ "$SECONDS" -lt "$deadline" ] || fail "downloads folder holds: $(ls -A "$downloads" 2>&1)"
      sleep 0.1
    done
    stop
    [ "$(cat "$downloads/Recu_REC-TEST.txt")" = "Reçu n°1" ] || fail "first receipt overwritten"
    [ "$(cat "$downloads/Recu_REC-TEST (1).txt")" = "Reçu n°2" ] || fail "second receipt wrong"
    [ "$(find "$scratch" -name 'evasion*' | wc -l)" -eq 1 ] || fail "a download escaped the folder"
    ;;

  drop)
    echo "bail signé" >"$scratch/bail.txt"
    "$drag_source" "$scratch/bail.txt" >/dev/null 2>&1 &
    helper_pid=$!
    start "$fixture" drop.html
    main_window
    wait_for_console "fixture: drop-ready"
    timeout 30 xdotool search --sync --onlyvisible --pid "$helper_pid" --name '^Source de glisser$' >/dev/null \
      || fail "the drag source window did not appear"
    # Press on the source, travel onto the page in steps (XDND needs motion), release. WebKit
    # turns the unhandled drop into a navigation to the file, which must be refused; the first
    # drag after start-up is sometimes lost, so it is tried a few times.
    for _ in 1 2 3 4; do
      xdotool mousemove 1450 200 mousedown 1
      for x in 1400 1300 1100 900 700 640; do sleep 0.15; xdotool mousemove "$x" 400; done
      sleep 0.3
      xdotool mouseup 1
      sleep 1
      grep -qF "navigation refusée (file:)" "$stderr" && break
    done
    grep -qF "navigation refusée (file:)" "$stderr" || fail "no dropped file reached the window"
    grep -qF "CONSOLE LOG fixture: drag-entered" "$stderr" || fail "the page saw no drag"
    xdotool mousemove --window "$window" 300 60 click 1
    wait_for_console "fixture: still-here domivel://app/drop.html"
    stop
    ;;

  *)
    fail "unknown check"
    ;;
esac
echo "window check $check: ok"

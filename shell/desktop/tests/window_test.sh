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
#        service   the program's own data service: the page signs in through it from domivel://app;
#                  a second start uses the running service (port 54321: run under its flock)
#        foreign_port  port 54321 held by another program: the fatal message, nothing created
set -uo pipefail
check=$1 domivel=$2 fixture=$3 drag_source=$4 out_dir=$5
mkdir -p "$out_dir"
scratch=$(mktemp -d)
pid=""
helper_pid=""
other_pid=""  # a second program instance or a stand-in listener

cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null; fi
  if [ -n "$helper_pid" ]; then kill -KILL "$helper_pid" 2>/dev/null; wait "$helper_pid" 2>/dev/null; fi
  if [ -n "$other_pid" ]; then kill -KILL "$other_pid" 2>/dev/null; wait "$other_pid" 2>/dev/null; fi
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

# The data service the page is built against.
service_port=54321
service_url="http://127.0.0.1:$service_port"
page_env="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/ui/.env"

wait_until() {  # wait_until SECONDS DESCRIPTION COMMAND...: polls COMMAND every 0.2 s
  local deadline=$((SECONDS + $1)) what=$2
  shift 2
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
    sleep 0.2
  done
}

service_answers() { curl -fsS --max-time 2 "$service_url/health" 2>/dev/null | grep -qF '"domivel-dataservice"'; }
port_owner() {  # the pid listening on the service's port
  ss -ltnpH "sport = :$service_port" | sed -n 's/.*pid=\([0-9]*\).*/\1/p' | head -n 1
}
page_connected() {  # a process below the program ($pid) holds a connection to the service
  local client child
  for client in $(ss -tnpH state established "( dport = :$service_port )" | grep -o 'pid=[0-9]*' | cut -d= -f2); do
    for child in $(descendants "$pid"); do [ "$child" = "$client" ] && return 0; done
  done
  return 1
}
json_field() {  # json_field NAME: reads a JSON object on stdin, prints one top-level text field
  node -e 'let t="";process.stdin.on("data",c=>t+=c).on("end",()=>{try{console.log(JSON.parse(t)[process.argv[1]]??"")}catch{console.log("")}})' "$1"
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

  service)
    anon_key=$(sed -n 's/^VITE_DATA_SERVICE_PUBLIC_KEY=//p' "$page_env" | tr -d '[:space:]')
    [ -n "$anon_key" ] || fail "no public key in $page_env"
    service_answers && fail "something already answers on port $service_port"
    start "$domivel"
    main_window
    wait_until 30 "the program's data service" service_answers
    [ "$(port_owner)" = "$pid" ] || fail "port $service_port is held by '$(port_owner)', not by the program ($pid)"
    [ -s "$XDG_DATA_HOME/fr.domivel.locations/data/domivel.db" ] || fail "no database in the per-user data folder"

    # An account, made directly; then the page signs in with it. Its sign-in time shows whether
    # the page's own request (with its CORS preflight from domivel://app) reached the service.
    email="fenetre-$$@exemple.test" password="secret-fenetre-$$"
    session=$(curl -sS -X POST "$service_url/auth/v1/signup" -H "apikey: $anon_key" \
      -H 'Content-Type: application/json' --data "{\"email\":\"$email\",\"password\":\"$password\"}")
    token=$(json_field access_token <<<"$session")
    [ -n "$token" ] || fail "sign-up gave no session"
    signed_in_at() { curl -sS "$service_url/auth/v1/user" -H "apikey: $anon_key" -H "Authorization: Bearer $token" | json_field last_sign_in_at; }
    first_sign_in=$(signed_in_at)
    [ -n "$first_sign_in" ] || fail "the account has no sign-in time"
    signed_in_again() { [ "$(signed_in_at)" != "$first_sign_in" ]; }

    # The sign-in screen reads the branding when it mounts: its connection to the service is the
    # sign that the form is there, with the e-mail field focused.
    wait_until 60 "the page to reach the service" page_connected
    [ "$(ss -ltnpH "sport = :$service_port" | grep -o 'pid=' | wc -l)" -eq 1 ] ||
      fail "the web view's helper processes inherited the listening socket"
    screenshot_until_drawn "$out_dir/service-sign-in.png"
    xdotool windowfocus --sync "$window" || fail "cannot focus the window"
    xdotool type --delay 40 "$email"
    xdotool key Tab
    xdotool type --delay 40 "$password"
    xdotool key Return
    wait_until 60 "the page's sign-in to reach the service" signed_in_again
    grep -q "CONSOLE.*Access-Control-Allow-Origin" "$stderr" && fail "the page reported a CORS refusal"

    # A second start while the first runs: it uses the running service and opens its window.
    first=$pid first_stderr=$stderr
    start "$domivel"
    other_pid=$first
    main_window
    wait_until 30 "the second start's note" grep -qF "le service de données déjà actif sur $service_url est utilisé" "$stderr"
    [ "$(port_owner)" = "$first" ] || fail "the second start took over port $service_port"
    wait_until 60 "the second page to reach the service" page_connected
    grep -qF "erreur lors de l'execution" "$stderr" && fail "fatal message on the second start"
    stop
    pid=$first stderr=$first_stderr other_pid=""
    service_answers || fail "the service stopped with the second window"
    stop
    service_answers && fail "the service still answers after the program ended"
    grep -qF "erreur lors de l'execution" "$stderr" && fail "fatal message on a normal run"
    ;;

  foreign_port)
    expected="erreur lors de l'execution de l'application Domivel (GTK/WebKitGTK) : le port 127.0.0.1:$service_port est occupé par un autre programme que le service de données Domivel"
    # Another web server, and a listener that never answers.
    for listener in \
        "require('http').createServer((q, s) => s.end('<html>autre programme</html>')).listen($service_port, '127.0.0.1', () => console.log('ready'))" \
        "require('net').createServer(() => {}).listen($service_port, '127.0.0.1', () => console.log('ready'))"; do
      node -e "$listener" >"$scratch/listener.out" 2>&1 &
      other_pid=$!
      wait_until 10 "the stand-in listener" grep -q ready "$scratch/listener.out"
      start "$domivel"
      deadline=$((SECONDS + 30))
      while kill -0 "$pid" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the program kept running beside a foreign listener"
        sleep 0.1
      done
      wait "$pid"
      status=$?
      pid=""
      [ "$status" -ne 0 ] || fail "exit status 0 beside a foreign listener"
      grep -qF -- "$expected" "$stderr" || fail "no fatal message about the port"
      [ -e "$XDG_DATA_HOME/fr.domivel.locations/data" ] && fail "a data folder was created"
      kill -TERM "$other_pid"
      wait "$other_pid" 2>/dev/null
      other_pid=""
    done
    ;;

  *)
    fail "unknown check"
    ;;
esac
echo "window check $check: ok"

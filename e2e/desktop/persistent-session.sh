#!/usr/bin/env bash
# Desktop window: a user signs in inside the real window, the program is restarted, and the user
# is still signed in. Runs itself under xvfb-run when there is no display.
#   bash e2e/desktop/persistent-session.sh
# Environment (all optional):
#   DOMIVEL_PROGRAM          the desktop program   (build/shell/desktop/domivel)
#   DOMIVEL_DATASERVICE_BIN  the data service      (build/dataservice/domivel-dataservice)
#   DOMIVEL_E2E_OUTPUT       screenshots and logs  (test-results/desktop)
# The page talks to 127.0.0.1:54321. A small proxy holds that port and forwards to a data service
# on a free port, logging each request, so the test can see what the page does: a restored
# session reads the user's profile with the user's token; a signed-out page shows the sign-in
# screen, which reads the branding without one.
set -uo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" bash "${BASH_SOURCE[0]}" "$@"
fi

program=${DOMIVEL_PROGRAM:-$repo/build/shell/desktop/domivel}
service_bin=${DOMIVEL_DATASERVICE_BIN:-$repo/build/dataservice/domivel-dataservice}
out_dir=${DOMIVEL_E2E_OUTPUT:-$repo/test-results/desktop}
page_port=54321
scratch=$(mktemp -d)
service_pid="" proxy_pid="" program_pid=""

stop_pid() {  # stop_pid PID: SIGTERM, then SIGKILL after 10 s
  local pid=$1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

cleanup() {
  stop_pid "$program_pid"
  stop_pid "$proxy_pid"
  stop_pid "$service_pid"
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAIL (desktop persistent session): $*"
  mkdir -p "$out_dir"
  [ -n "${window:-}" ] && import -window "$window" "$out_dir/failure.png" 2>/dev/null
  cp "$scratch/requests.log" "$out_dir/requests.log" 2>/dev/null
  for f in "$scratch"/*.log "$scratch"/*.err; do
    [ -s "$f" ] && { echo "--- $(basename "$f")"; tail -n 30 "$f"; }
  done
  exit 1
}

wait_for() {  # wait_for SECONDS DESCRIPTION COMMAND...: polls COMMAND every 0.2 s
  local deadline=$((SECONDS + $1)) what=$2
  shift 2
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
    sleep 0.2
  done
}

[ -x "$program" ] || fail "desktop program not found at $program (build it first)"
[ -x "$service_bin" ] || fail "data service not found at $service_bin (build it first)"
command -v xdotool >/dev/null || fail "xdotool is missing"
if (exec 3<>"/dev/tcp/127.0.0.1/$page_port") 2>/dev/null; then
  fail "port $page_port is already taken on 127.0.0.1; the page is built against it, so stop whatever listens there first"
fi

anon_key=${VITE_DATA_SERVICE_PUBLIC_KEY:-$(sed -n 's/^VITE_DATA_SERVICE_PUBLIC_KEY=//p' "$repo/ui/.env" | tr -d '[:space:]')}
[ -n "$anon_key" ] || fail "no public key in ui/.env"

export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
       XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime" GDK_BACKEND=x11 NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$out_dir"
chmod 700 "$XDG_RUNTIME_DIR"

# The data service, on a port of its choosing.
env $(env | sed -n 's/^\(DOMIVEL_[A-Z_]*\)=.*/-u \1/p') \
  DOMIVEL_DATA_DIR="$scratch/service" DOMIVEL_PORT=0 DOMIVEL_ANON_KEY="$anon_key" DOMIVEL_EMAIL_CONFIRM=off \
  "$service_bin" >"$scratch/service.out" 2>"$scratch/service.err" &
service_pid=$!
service_port() { sed -n 's|.*listening on http://127\.0\.0\.1:\([0-9]*\).*|\1|p' "$scratch/service.out" 2>/dev/null | head -n 1; }
service_listening() { [ -n "$(service_port)" ]; }
wait_for 20 "the data service to listen" service_listening
upstream=$(service_port)

node "$repo/e2e/desktop/request-log-proxy.mjs" "$page_port" "$upstream" "$anon_key" "$scratch/requests.log" \
  >"$scratch/proxy.out" 2>"$scratch/proxy.err" &
proxy_pid=$!
touch "$scratch/requests.log"
wait_for 10 "the proxy to listen" grep -q "listening" "$scratch/proxy.out"

# The account, made through the service's own sign-up.
email="fenetre-$$-$RANDOM@exemple.test"
password="secret-$RANDOM-fenetre"
signup=$(curl -sS -o /dev/null -w '%{http_code}' -X POST "http://127.0.0.1:$upstream/auth/v1/signup" \
  -H "apikey: $anon_key" -H "Authorization: Bearer $anon_key" -H 'Content-Type: application/json' \
  --data "{\"email\":\"$email\",\"password\":\"$password\"}")
[ "$signup" = "200" ] || fail "sign-up answered $signup"

requests_since() {  # requests_since LINE PATTERN: whether a request logged after LINE matches
  grep -qE -- "$2" < <(tail -n "+$(($1 + 1))" "$scratch/requests.log")
}
log_length() { wc -l <"$scratch/requests.log"; }

run=0
start_program() {
  run=$((run + 1))
  "$program" >"$scratch/program$run.log" 2>"$scratch/program$run.err" &
  program_pid=$!
  window=""
  local deadline=$((SECONDS + 30)) ids
  until ids=$(xdotool search --all --onlyvisible --pid "$program_pid" --name '^Domivel$' 2>/dev/null) && [ -n "$ids" ]; do
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended before its window appeared"
    [ "$SECONDS" -lt "$deadline" ] || fail "no window titled 'Domivel'"
    sleep 0.2
  done
  window=$(head -n 1 <<<"$ids")
}

stop_program() {  # a clean exit lets the web view write its storage
  kill -TERM "$program_pid" 2>/dev/null || fail "the program was gone before SIGTERM"
  for _ in $(seq 200); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && fail "the program still ran 20 s after SIGTERM"
  wait "$program_pid"
  local status=$?
  program_pid=""
  [ "$status" -eq 0 ] || fail "the program exited with status $status"
}

# First run: a fresh profile shows the sign-in screen, which reads the branding anonymously; its
# e-mail field takes the focus when it mounts, so keys alone fill the form. On a busy machine the
# page can take long to work through the keys, hence the generous wait.
mark=$(log_length)
start_program
wait_for 60 "the sign-in screen" requests_since "$mark" '^GET /rest/v1/app_customization\?.* anon '
sleep 1  # the sign-in card fades in
import -window "$window" "$out_dir/1-sign-in.png" 2>/dev/null
xdotool windowfocus --sync "$window" || fail "cannot focus the window"
xdotool type --delay 50 "$email"
xdotool key Tab
xdotool type --delay 50 "$password"
xdotool key Return
wait_for 120 "the password sign-in" requests_since "$mark" '^POST /auth/v1/token\?grant_type=password 200'
wait_for 60 "the profile read after sign-in" requests_since "$mark" '^GET /rest/v1/users\?.* 200 user '
sleep 1
import -window "$window" "$out_dir/2-signed-in.png" 2>/dev/null
stop_program

# Second run: the stored session is restored, so the profile is read with the user's token and
# the sign-in screen never appears.
mark=$(log_length)
start_program
wait_for 60 "the restored session's profile read" requests_since "$mark" '^GET /rest/v1/users\?.* 200 user '
sleep 1
import -window "$window" "$out_dir/3-after-restart.png" 2>/dev/null
requests_since "$mark" '^GET /rest/v1/app_customization\?.* anon ' &&
  fail "the sign-in screen came back after the restart"
requests_since "$mark" '^POST /auth/v1/token\?grant_type=password' &&
  fail "a password sign-in happened after the restart"
stop_program

cp "$scratch/requests.log" "$out_dir/requests.log"
echo "PASS (desktop persistent session)"

#!/usr/bin/env bash
# A UI script drives the headless app against a freshly started local back end; the exit code
# is the script's verdict and screenshots land in the screenshot folder.
# Usage: ui_script.sh LUMORA DEVSERVER
set -euo pipefail
app="$1"
devserver="$2"
work=$(mktemp -d)
trap 'kill $dev 2>/dev/null || true; wait $dev 2>/dev/null || true; rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
"$devserver" --port 0 --backup-port 0 --data-dir "$work/dev" >"$work/dev.out" 2>&1 &
dev=$!
for _ in $(seq 100); do
  main=$(sed -n 's/^lumora-devserver main //p' "$work/dev.out" | head -n1)
  backup=$(sed -n 's/^lumora-devserver backup //p' "$work/dev.out" | head -n1)
  [ -n "$main" ] && [ -n "$backup" ] && break
  sleep 0.1
done
[ -n "$main" ] || { echo "dev server did not start"; cat "$work/dev.out"; exit 1; }

run() {  # run NAME SCRIPT-TEXT: runs the app on the script, leaves $work/NAME.log
  local name="$1"
  printf '%s\n' "$2" >"$work/$name.txt"
  timeout 120 "$app" --main-url "$main" --backup-url "$backup" --data-dir "$work/$name-data" \
    --log "$work/$name.log" --headless --script "$work/$name.txt" --screenshot-dir "$work/shots" --time-scale 4
}
fail() { echo "ui_script: $*"; for f in "$work"/*.log; do echo "== $f"; cat "$f"; done; exit 1; }

# Every step holds: exit 0, the screenshot is a PNG of the canvas.
run pass '# the placeholder screen after the back end answered
wait_text Main/Status "Сервер ответил" 30
check_text Main/Title Lumora
tap Main/Button
wait_text Main/Counter "Нажатий: 1"
type Main/Name "Мария"
check_text Main/Name "Мария"
screenshot main.png
dump' || fail "expected the passing script to exit 0"
grep -q 'script: passed, 8 steps' "$work/pass.log" || fail "no pass line"
grep -q '\[SERVER\] Request:op_code=init_connection' "$work/pass.log" || fail "no init_connection request"
grep -q 'dump:   Counter Label "Нажатий: 1"' "$work/pass.log" || fail "dump lacks the counter"
[ "$(head -c 8 "$work/shots/main.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "main.png is not a PNG"
[ "$(od -An -tu1 -j16 -N8 "$work/shots/main.png" | tr -s ' ' | sed 's/^ //')" = "0 0 2 208 0 0 5 0" ] ||
  fail "main.png is not 720x1280"

# A check that does not hold: exit 1 and the step, its line and the reason in the log.
if run mismatch 'wait_text Main/Status "Сервер ответил" 30
check_text Main/Title "Нет такого"'; then fail "expected the mismatch to exit 1"; fi
grep -q 'script: step 2 (check_text Main/Title "Нет такого") failed: Main/Title shows "Lumora", expected "Нет такого"' \
  "$work/mismatch.log" || fail "no failure line for the mismatch"

# A wait on a back end that never answers ends with the default time-out, not a hang.
printf '%s\n' 'wait_text Main/Status "Сервер ответил"' >"$work/dead.txt"
if timeout 120 "$app" --main-url "http://127.0.0.1:9/backend/" --backup-url "http://127.0.0.1:9/backend/" \
  --data-dir "$work/dead-data" --log "$work/dead.log" --headless --script "$work/dead.txt" \
  --script-timeout 2; then fail "expected the dead back end to fail the script"; fi
grep -q 'script: step 1 (wait_text Main/Status "Сервер ответил") failed: Main/Status shows ".*", expected "Сервер ответил" (after 2 s)' \
  "$work/dead.log" || fail "no time-out line"

# A script with a mistake starts nothing.
if run bad 'tap Main/Button
tap'; then fail "expected the bad script to exit 1"; fi
grep -q 'script: line 2: tap takes 1 argument; usage: tap PATH' "$work/bad.log" || fail "no parse error line"
grep -q 'script: the script has 1 bad line' "$work/bad.log" || fail "no summary line"
grep -q 'op_code=init_connection' "$work/bad.log" && fail "a bad script started the app"
echo "ui_script: ok"

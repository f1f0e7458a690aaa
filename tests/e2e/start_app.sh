#!/usr/bin/env bash
# The app checks in with a freshly started local back end, fails over to the backup, and shows
# the connection error when neither answers.
# Usage: start_app.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

# Main answers; the client reports the reply and quits.
timeout 60 "$app" --main-url "$main" --backup-url "$backup" --data-dir "$work/client" --log "$work/client.log" \
  --headless --exit-after-init 2>/dev/null || fail "the app did not exit cleanly"
grep -q '\[SERVER\] Request:op_code=init_connection; data=\[client_version\]' "$work/client.log" || fail "no request line"
grep -q '\[LOG\]\[APP\] init_connection answered' "$work/client.log" || fail "no answer line"

# A dead main host: the request fails over to the backup and still succeeds.
timeout 60 "$app" --main-url "http://127.0.0.1:9/backend/" --backup-url "$backup" --data-dir "$work/client2" \
  --log "$work/client2.log" --headless --exit-after-init 2>/dev/null || fail "fail-over run did not exit cleanly"
grep -q '^ERROR: ' "$work/client2.log" || fail "no error line for the dead main host"
grep -q '\[LOG\]\[APP\] init_connection answered' "$work/client2.log" || fail "the backup did not answer"

# Both dead: five quiet retries, then the connection error popup with its retry button.
main="http://127.0.0.1:9/backend/" backup="http://127.0.0.1:9/backend/"
run dead 'wait_text UI/Popups/InfoPopup/Body/Title "Ошибка подключения" 60
check_text UI/Popups/InfoPopup/Body/Buttons/MainBtn "Попробовать снова"
screenshot dead.png' --time-scale 10 || fail "no connection error popup"
[ "$(grep -c 'Request:op_code=init_connection' "$work/dead.log")" -ge 6 ] || fail "fewer than six attempts"
is_canvas_png "$work/shots/dead.png" || fail "dead.png is not a canvas PNG"
echo "start_app: ok"

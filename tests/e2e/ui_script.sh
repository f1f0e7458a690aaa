#!/usr/bin/env bash
# UI scripts drive the headless app against a freshly started local back end: a guest signs in
# and lands on the home page, navigation and the back key work, failures are reported.
# Usage: ui_script.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

run guest '# a new user: the age question, then the sign-in page
'"$AGE_OK"'
check_visible UI/Pages/LoginPage
tap UI/Pages/LoginPage/phone/GuestBtn
wait_visible UI/Pages/MeinMenuPage 30
screenshot home.png
tap UI/TopPanel/Content/MenuBtn
tap UI/SideMenu/Panel/Items/Победители
wait_visible UI/Pages/WinnersPage
wait_gone UI/Pages/MeinMenuPage
back
wait_visible UI/Pages/MeinMenuPage
dump
# signing out clears the store and restarts the scene on the sign-in page
tap UI/TopPanel/Content/MenuBtn
tap UI/SideMenu/Panel/Items/Выйти
wait_visible UI/Popups/AgePopup 30
check_visible UI/Pages/LoginPage' --time-scale 4 || fail "expected the guest script to pass"
grep -q 'script: passed, ' "$work/guest.log" || fail "no pass line"
grep -q 'Request:op_code=login; data=\[guest_id, os\]' "$work/guest.log" || fail "no guest sign-in"
grep -q 'data\[guest_id\]=\*\*\*' "$work/guest.log" || fail "the guest id was not masked"
is_canvas_png "$work/shots/home.png" || fail "home.png is not a canvas PNG"
grep -q '\[LOG\]\[APP\] restarting the scene' "$work/guest.log" || fail "sign-out did not restart the scene"
# What reached the back end: the guest's session was closed there (silent_logout travels as
# logout, wire 9), and the restarted app came back without the old session cookie.
curl -sf "${main%/backend/}/admin/requests" >"$work/requests.json" || fail "no request list from the back end"
python3 - "$work/requests.json" <<'PY' || fail "sign-out did not reach the back end"
import json, sys
seen = json.load(open(sys.argv[1]))
ops = [(r["op"], r["op_code"], r["session"], r.get("outcome", "")) for r in seen]
logins = [i for i, o in enumerate(ops) if o[0] == "login"]
outs = [i for i, o in enumerate(ops) if o[1] == "9"]
assert logins and outs, ops
out = outs[-1]
assert out > logins[-1] and ops[out][2] and ops[out][3] == "ok", ops[out]
later = ops[out + 1:]
assert later and later[0][0] == "init_connection" and not any(o[2] for o in later), later
PY

# Secrets are masked in every line of the log, not only in the back-end client's: a failing
# step echoes its line through the same log.
if run secrets 'wait_gone UI/Pages/MeinMenuPage/data[password]=hunter22
wait_visible UI/Pages/LoginPage?guest_id=t0k3n42 1'; then fail "expected the secret script to exit 1"; fi
grep -q '^script: step 2 (wait_visible UI/Pages/LoginPage?guest_id=\*\*\* 1) failed' "$work/secrets.log" ||
  fail "the failing step was not logged masked"
grep -q 'data\[password\]=\*\*\*' "$work/secrets.log" || fail "the first step was not logged masked"
for secret in hunter22 t0k3n42 secret1; do
  if grep -n -- "$secret" "$work"/*.log; then fail "a secret ($secret) was logged"; fi
done

# A check that does not hold: exit 1 with the step, its line and the reason.
if run mismatch 'wait_visible UI/Pages/LoginPage 30
check_text UI/Pages/LoginPage/Title "Нет такого"'; then fail "expected the mismatch to exit 1"; fi
grep -q 'script: step 2 (check_text UI/Pages/LoginPage/Title "Нет такого") failed: UI/Pages/LoginPage/Title shows "Вход", expected "Нет такого"' \
  "$work/mismatch.log" || fail "no failure line for the mismatch"

# A wait that never holds ends with its time-out, not a hang.
if run stuck 'wait_visible UI/Pages/ChatPage' --script-timeout 2; then fail "expected the wait to time out"; fi
grep -q 'script: step 1 (wait_visible UI/Pages/ChatPage) failed: .*(after 2 s)' "$work/stuck.log" ||
  fail "no time-out line"

# A script with a mistake starts nothing.
if run bad 'back
tap'; then fail "expected the bad script to exit 1"; fi
grep -q 'script: line 2: tap takes 1 argument; usage: tap PATH' "$work/bad.log" || fail "no parse error line"
grep -q 'op_code=init_connection' "$work/bad.log" && fail "a bad script started the app"
echo "ui_script: ok"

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
grep -q 'Request:op_code=silent_logout' "$work/guest.log" || fail "sign-out did not tell the back end"
grep -q '\[LOG\]\[APP\] restarting the scene' "$work/guest.log" || fail "sign-out did not restart the scene"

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

#!/usr/bin/env bash
# The way into the app goes through sign-in and back to where the user was: before sign-in the
# steps show no menus and the back key asks to quit; a slow sign-in cannot be sent twice and
# stores the password it sent; a signed-in user with an incomplete profile finishes sign-up from
# a play's registration and lands back on that play.
# Usage: sign_in_gate.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

admin="${main%/backend/}/admin"
P=UI/Pages/LoginPage
INFO=UI/Popups/InfoPopup/Body
C=UI/Pages/MeinMenuPage/Scroll/Content/Catalogue
PLAY=UI/Pages/PlayInfoPage/Scroll/Content
requests() { curl -sf "$admin/requests"; }
count_ops() {  # count_ops OP RESULT: requests of OP that ended with RESULT (1 or 0)
  requests | python3 -c '
import json, sys
op, result = sys.argv[1], int(sys.argv[2])
print(sum(1 for r in json.load(sys.stdin) if r.get("op") == op and r.get("result") == result))' "$1" "$2"
}

# 1. Before sign-in: no bottom menu, no back or menu button; the back key asks to quit.
run gate "$AGE_OK
check_gone UI/BottomMenu
check_gone UI/TopPanel/Content/BackBtn
check_gone UI/TopPanel/Content/MenuBtn
screenshot gate.png
back
wait_text $INFO/Title \"Уже уходите?\"
check_text $INFO/Text \"Уверены, что хотите выйти из приложения?\"
tap $INFO/Buttons/SecondBtn
wait_gone UI/Popups/InfoPopup
check_visible $P/phone
type $P/phone/Number 9990000001
tap $P/phone/NextBtn
wait_visible $P/password 30
check_gone UI/BottomMenu
back
check_visible $P/password
check_gone UI/Popups/InfoPopup" --time-scale 4 || fail "the sign-in steps let the user past them"
[ "$(count_ops home_page 1)" -eq 0 ] || fail "the catalogue was loaded before sign-in"

# 2. A slow sign-in: the page waits under its indicator, one login goes out, and the password
# stored is the one sent, so the next start signs in by itself.
curl -sf "$admin/clear" >/dev/null
curl -sf "$admin/fault?op=login&kind=delay&value=1500&count=1" >/dev/null || fail "no delay fault"
run slow "$AGE_OK
type $P/phone/Number 9990000001
tap $P/phone/NextBtn
wait_visible $P/password 30
type $P/password/Password secret1
tap $P/password/LoginBtn
wait_visible $P/Preloader 5
screenshot signing_in.png
wait_visible UI/Pages/MeinMenuPage 30
check_visible UI/BottomMenu" --time-scale 4 || fail "the slow sign-in failed"
[ "$(count_ops login 1)" -eq 1 ] || fail "expected one sign-in, saw $(count_ops login 1)"
cp -r "$work/slow-data" "$work/restart-data"
run restart "wait_visible UI/Pages/MeinMenuPage 30
check_gone $P" --time-scale 4 || fail "the stored sign-in after the slow one did not land on the first page"
[ "$(count_ops login 0)" -eq 0 ] || fail "a stored sign-in was refused"
[ "$(count_ops login 1)" -eq 2 ] || fail "expected the stored sign-in at the back end"

# 3. Demo user 3 has no personal data: "Завершить регистрацию" from a play's registration opens
# the personal data step, and saving it returns to that play.
run finish "$AGE_OK
type $P/phone/Number 9990000003
tap $P/phone/NextBtn
wait_visible $P/password 30
type $P/password/Password secret1
tap $P/password/LoginBtn
wait_visible $P/userdata 30
tap $P/userdata/BackBtn
wait_visible UI/Pages/MeinMenuPage 30
wait_visible $C/CategoryN_0/Row/Content/Play 30
sleep 1
tap $C/CategoryN_0/Row/Content/Play
wait_visible $PLAY/InfoTitle 30
wait_visible $PLAY/Actions/RegisterBtn 30
tap $PLAY/Actions/RegisterBtn
wait_text $INFO/Title \"ЗАВЕРШИТЕ РЕГИСТРАЦИЮ\"
screenshot gate_popup.png
tap $INFO/Buttons/MainBtn
wait_visible $P/userdata 30
type $P/userdata/Surname Петрова
type $P/userdata/Name Анна
tap $P/userdata/Date/DayBtn
tap $P/DayPanel/Roller/Content/2
tap $P/DayPanel/DoneBtn
tap $P/userdata/Date/MonthBtn
tap $P/MonthPanel/Roller/Content/2
tap $P/MonthPanel/DoneBtn
tap $P/userdata/Date/YearBtn
tap $P/YearPanel/DoneBtn
tap $P/userdata/CityBtn
wait_visible $P/CityPanel/Roller/Content/1
tap $P/CityPanel/Roller/Content/1
tap $P/CityPanel/DoneBtn
tap $P/userdata/SaveBtn
wait_visible UI/Pages/PlayInfoPage 30
wait_gone $P
screenshot back_on_play.png" --time-scale 4 || fail "finishing sign-up did not return to the play"
[ "$(count_ops set_user_data 1)" -eq 1 ] || fail "the personal data never reached the back end"
# The play asked for after saving is the one whose registration sent the user to sign-up.
same=$(requests | python3 -c '
import json, sys
ops = [r for r in json.load(sys.stdin) if r.get("op") in ("get_play_info", "set_user_data")]
names = [r["op"] for r in ops]
saved = names.index("set_user_data")
before = [r["data"].get("id") for r in ops[:saved] if r["op"] == "get_play_info"]
after = [r["data"].get("id") for r in ops[saved + 1:] if r["op"] == "get_play_info"]
print("yes" if before and after and after[0] == before[-1] else "no: %s then %s" % (before, after))')
[ "$same" = yes ] || fail "the play was not opened again after sign-up ($same)"
is_canvas_png "$work/shots/back_on_play.png" || fail "back_on_play.png is not a canvas PNG"
echo "sign_in_gate: ok"

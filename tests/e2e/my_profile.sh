#!/usr/bin/env bash
# The own profile (demo user 1): it shows the back end's record; an edit is sent, shown only after
# the moderator accepted it; a deletion that fails half-way keeps the user signed in, and a
# deletion that goes through sends its four requests in order and leaves no account behind.
# Usage: my_profile.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

admin="${main%/backend/}/admin"
PAGE=UI/Pages/UserAccountPage
C=$PAGE/Scroll/Content/UserData
INFO=UI/Popups/InfoPopup/Body
requests() { curl -sf "$admin/requests"; }
# The dumps of a run: no two tappable controls of the profile that show overlap, and nothing
# tappable of it reaches under the bottom menu.
check_geometry() { geometry "$1" --under UI/Pages/UserAccountPage; }

OPEN_PROFILE='tap UI/TopPanel/Content/MenuBtn
tap "UI/SideMenu/Panel/Items/Личный кабинет"
wait_visible '$C' 30'

run profile "$DEMO_IN
$OPEN_PROFILE
wait_text $C/Head/Names/UserNameText \"Петров\nИван\nСергеевич\" 30
wait_text $C/TextFields/CityTextLine/CityText \"Москва\" 30
check_text $C/TextFields/birthdayLine/birthday \"01.01.1990\"
check_text $C/TextFields/sexLine/sex \"M\"
check_text $C/TextFields/HobbyTextLine/HobbyText \"Спорт, Музыка\"
check_text $C/Head/Names/RegistrationPhone \"+79990000001\"
tap $C/TextFields/EditBtn
wait_visible $C/EditableText/Instagram
type $C/EditableText/Instagram ivan.demo
tap $C/EditableText/CityBtn
tap $PAGE/CityPanel/Roller/Content/2
tap $PAGE/CityPanel/DoneBtn
wait_text $C/EditableText/CityBtn \"Санкт-Петербург\"
sleep 1
drag $C/EditableText/Gender 0 -600 20
sleep 1
dump
tap $C/EditableText/Buttons/SaveBtn
wait_text $INFO/Title \"Спасибо!\" 30
tap $INFO/Buttons/MainBtn
wait_gone UI/Popups/InfoPopup
wait_visible $C/TextFields/EditBtn
check_text $C/TextFields/CityTextLine/CityText \"Москва\"
screenshot before_moderation.png
sleep 3
back
$OPEN_PROFILE
wait_text $C/TextFields/CityTextLine/CityText \"Санкт-Петербург\" 30
wait_text $C/TextFields/instagramLine/instagram \"ivan.demo\" 30
check_text $C/TextFields/HobbyTextLine/HobbyText \"Спорт, Музыка\"
screenshot after_moderation.png
dump" || fail "the profile edit did not come back after moderation"
check_geometry "$work/profile.log" || fail "the profile's controls overlap"

requests | python3 -c '
import json, sys
edits = [r for r in json.load(sys.stdin) if r.get("op") == "update_user_data"]
assert len(edits) == 1, edits
d = edits[0]["data"]
assert edits[0]["result"] == 1, edits[0]
assert d["city_id"] == "2" and d["instagram"] == "ivan.demo", d
assert d["hobby_id"] == "1,3" and d["birthday"] == "631152000" and d["sex"] == "1", d
' || fail "the edit did not reach the back end as typed"

# delete_account refused once: the user is told and stays signed in on the profile.
curl -sf "$admin/clear_requests" >/dev/null
curl -sf "$admin/fault?op=delete_account&kind=error&value=2&count=1" >/dev/null || fail "no fault set"
DELETE="sleep 1
drag $C/Counters 0 -900 20
sleep 1
tap $C/Buttons/OptionsBtn
tap \"UI/SubMenu/Sheet/Buttons/Удалить аккаунт\"
wait_text $INFO/Title \"Удаление аккаунта\"
tap $INFO/Buttons/MainBtn"
run refused "$DEMO_IN
$OPEN_PROFILE
wait_text $C/TextFields/CityTextLine/CityText \"Санкт-Петербург\" 30
$DELETE
wait_visible UI/Popups/InfoPopup 30
screenshot delete_refused.png
tap $INFO/Buttons/MainBtn
wait_gone UI/Popups/InfoPopup
sleep 1
dump
check_visible $C/TextFields/EditBtn
check_gone UI/Pages/LoginPage
tap $C/Buttons/LogoutBtn
wait_text $INFO/Title \"Выход из учетной записи\"
tap $INFO/Buttons/MainBtn
wait_visible UI/Pages/LoginPage/phone 30" || fail "a refused deletion did not keep the profile, or sign-out failed"
check_geometry "$work/refused.log" || fail "the profile's controls overlap"
requests | python3 -c '
import json, sys
rows = [r for r in json.load(sys.stdin) if r["op_code"] in ("79", "80", "81", "9")]
ops = [(r["op"], r.get("result") == 1) for r in rows]
# delete_account refused: no logout after it; the 9 is the sign-out tapped afterwards.
# (The hub may tell the back end once more on its way out: a second 9 at the end is that.)
assert ops[:4] == [("migration", True), ("migration2", True), ("delete_account", False), ("logout", True)], ops
assert all(o[0] == "logout" for o in ops[4:]), ops
' || fail "a refused deletion went on"
still=$(curl -sf -G "$main" --data-urlencode "op_code=8" --data-urlencode "data[phone]=79990000001" |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["response"]["is_used"])')
[ "$still" = "1" ] || fail "a refused deletion removed the account ($still)"

# The deletion goes through: four requests in wire order, the sign-in page, no account left.
curl -sf "$admin/clear_requests" >/dev/null
run deleted "$AGE_OK
type UI/Pages/LoginPage/phone/Number 9990000001
tap UI/Pages/LoginPage/phone/NextBtn
wait_visible UI/Pages/LoginPage/password 30
type UI/Pages/LoginPage/password/Password secret1
tap UI/Pages/LoginPage/password/LoginBtn
wait_visible UI/Pages/MeinMenuPage 30
$OPEN_PROFILE
wait_text $C/TextFields/CityTextLine/CityText \"Санкт-Петербург\" 30
$DELETE
wait_visible UI/Pages/LoginPage/phone 30
screenshot deleted.png" || fail "the deletion did not end on the sign-in page"
requests | python3 -c '
import json, sys
rows = json.load(sys.stdin)
steps = [(r["op_code"], r["method"], r.get("result")) for r in rows if r["op_code"] in ("79", "80", "81", "9")]
assert [s[0] for s in steps[:4]] == ["79", "80", "81", "9"], steps
assert [s[1] for s in steps[:4]] == ["POST", "POST", "POST", "GET"], steps
assert all(s[2] == 1 for s in steps[:4]), steps
assert all(s[0] == "9" for s in steps[4:]), steps
' || fail "the deletion did not send its four requests in order"
# The back end holds no such account any more: its phone is free again (check_phone, wire 8).
used=$(curl -sf -G "$main" --data-urlencode "op_code=8" \
  --data-urlencode "data[phone]=79990000001" | python3 -c 'import json,sys; print(json.load(sys.stdin)["response"]["is_used"])')
[ "$used" = "0" ] || fail "the deleted account's phone is still in use ($used)"
echo "my_profile: ok"

#!/usr/bin/env bash
# Invitations and play links end to end. Demo user 1 shares an invitation; a second app started
# with that link signs in as demo user 2 and the back end credits user 1. A third app started
# with a play link opens that play once the home page has loaded. The partners, about and bonus
# card pages show what the back end serves, with no two buttons on top of each other.
# Usage: engagement.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

admin="${main%/backend/}/admin"
INFO=UI/Popups/InfoPopup/Body
MENU=UI/SideMenu/Panel/Items
db="$work/dev/devserver.db"
sql() { python3 -c 'import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
for row in con.execute(sys.argv[2], sys.argv[3:]): print(*row)' "$db" "$@"; }
requests() { curl -sf "$admin/requests" | python3 -c '
import json, sys
for r in json.load(sys.stdin):
  if r.get("op") == sys.argv[1]: print(r.get("result"), json.dumps(r.get("data"), ensure_ascii=False))' "$1"; }

coins_before=$(sql "SELECT coins FROM users WHERE id = 1")

# 1. The inviter shares: the notice shows, the back end holds the link's code for user 1.
run invite "$DEMO_IN
tap UI/TopPanel/Content/MenuBtn
tap \"$MENU/Пригласить друга\"
wait_text $INFO/Text \"Ссылка скопирована в буфер обмена\" 10
tap $INFO/Buttons/MainBtn
tap UI/TopPanel/Content/MenuBtn
tap \"$MENU/Бонусная карта\"
wait_text UI/Pages/BonusCardPage/Scroll/Content/Card/BarCodeText 000000000001 10
screenshot bonus.png
tap UI/TopPanel/Content/BackBtn
tap UI/TopPanel/Content/MenuBtn
tap \"$MENU/Партнёры\"
wait_visible UI/Pages/PartnersPage/Scroll/Content/Cards/Partner_1 20
tap UI/Pages/PartnersPage/Scroll/Content/Cards/Partner_1
wait_text UI/Pages/PartnerInfoPage/Scroll/Content/Partner/Name ТехноМир 20
sleep 1
dump
tap UI/BottomMenu/Content/Item0
tap UI/TopPanel/Content/MenuBtn
tap \"$MENU/О приложении\"
wait_text UI/Pages/AboutPage/Scroll/Content/Body/Mission/Text \"Дарить радость и призы каждому, кто в нас верит.\" 20
sleep 1
dump" --time-scale 4 || fail "sharing the invitation failed"
[ "$(requests set_invite_code | cut -d' ' -f1)" = "1" ] || fail "set_invite_code did not reach the back end"
code=$(sql "SELECT code FROM invite_codes WHERE user_id = 1")
[ -n "$code" ] || fail "the back end holds no invitation code for user 1"
is_canvas_png "$work/shots/bonus.png" || fail "bonus.png is not a canvas PNG"

# No two tappable controls overlap on the pages just shown, none lies under the bottom menu.
geometry "$work/invite.log" --under UI/Pages/ || fail "tappable controls overlap or lie under the bottom menu"

# 2. A new device opened through the link signs in as user 2: the inviter is credited once.
link="https://lumora.local/i/$code?feature=invite&channel=mobile&stage=2"
# The code goes out once the home page has its first reply (its catalogue shows).
run invited "${DEMO_IN//9990000001/9990000002}
wait_visible UI/Pages/MeinMenuPage/Scroll/Content/Catalogue/CategoryN_0/Title 30
sleep 2" --time-scale 4 --open-link "$link" || fail "the invited app failed"
[ "$(requests invited_by_code)" = "1 {\"code\": \"***\"}" ] || fail "invited_by_code: $(requests invited_by_code)"
[ "$(sql "SELECT inviter_id FROM invitations WHERE invitee_id = 2")" = "1" ] || fail "user 2 is not recorded as invited by user 1"
coins_after=$(sql "SELECT coins FROM users WHERE id = 1")
[ "$coins_after" -eq $((coins_before + 50)) ] || fail "the inviter has $coins_after coins, expected $((coins_before + 50))"

# 3. A play link opened cold: the play's page opens after the home page's first reply.
run playlink "$GUEST_IN
wait_text UI/Pages/PlayInfoPage/Scroll/Content/InfoTitle \"Выходные в Санкт-Петербурге\" 30
screenshot playlink.png" --time-scale 4 --open-link "https://lumora.local/p/Zz9?feature=play&channel=3&stage=" ||
  fail "the play link did not open its play"
requests get_play_info | grep -q '"id": "3"' || fail "get_play_info for play 3 did not reach the back end"
# ...and one with a team code: the team popup of that play holds the decoded code.
run playteam "$DEMO_IN
wait_text UI/Pages/PlayInfoPage/Scroll/Content/InfoTitle \"Набор косметики\" 30
sleep 1
tap UI/Pages/PlayInfoPage/Scroll/Content/Actions/RegisterBtn
wait_visible UI/Popups/TeamPopup/Body/Input 30
wait_text UI/Popups/TeamPopup/Body/Input \"Орлы2026\" 10" --time-scale 4 \
  --open-link "https://lumora.local/p/Qx4?feature=play&channel=14&stage=%D0%9E%D1%80%D0%BB%D1%8B2026" ||
  fail "the play link did not fill its team code"
requests get_play_info | grep -q '"id": "14"' || fail "get_play_info for play 14 did not reach the back end"
# 4. First-run prompts on the inviter's device: the notifications question is asked once and a
# yes is reported; the skipped tutorial stays skipped after a restart.
T=UI/Popups/Tutorial/StartTutorial/first/Hint/Buttons
run prompts "wait_text $INFO/Title Уведомления 30
screenshot prompts.png
tap $INFO/Buttons/MainBtn
wait_gone $INFO
tap $T/SkipBtn
wait_text $INFO/Title \"Пропустить обучение?\" 10
tap $INFO/Buttons/MainBtn
wait_gone UI/Popups/Tutorial/StartTutorial" --time-scale 4 --data-dir "$work/invite-data" --first-run-prompts 1 ||
  fail "the first-run prompts did not show"
[ "$(requests subscribe_to_push | cut -d' ' -f1 | sort -u)" = "1" ] || fail "subscribe_to_push did not reach the back end"
sql "SELECT app_id FROM push_subscriptions WHERE user_id = 1" | grep -qx lumora-local ||
  fail "the back end holds no push subscription for user 1"
run again "wait_visible UI/Pages/MeinMenuPage/Scroll/Content/Catalogue/CategoryN_0/Title 30
sleep 2
check_gone $INFO
check_gone UI/Popups/Tutorial/StartTutorial" --time-scale 4 --data-dir "$work/invite-data" --first-run-prompts 1 ||
  fail "a restart asked again or showed the skipped tutorial"
echo "engagement: ok"

#!/usr/bin/env bash
# A premium user with a daily reward waiting (demo user 2): the home page offers the reward and
# takes it, and the earn page shows no premium upsell. A play the user won (demo user 1, play 5)
# is not marked as one the user takes part in.
# Usage: premium_user.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

admin="${main%/backend/}/admin"
P=UI/Pages/LoginPage
INFO=UI/Popups/InfoPopup/Body
EARN=UI/Pages/ChargeOrEarnPage/Scroll/Content
MY=UI/Pages/MyPlaysPage/Scroll/Content
count_ops() {  # count_ops OP RESULT
  curl -sf "$admin/requests" | python3 -c '
import json, sys
op, result = sys.argv[1], int(sys.argv[2])
print(sum(1 for r in json.load(sys.stdin) if r.get("op") == op and r.get("result") == result))' "$1" "$2"
}

run premium "$AGE_OK
type $P/phone/Number 9990000002
tap $P/phone/NextBtn
wait_visible $P/password 30
type $P/password/Password secret1
tap $P/password/LoginBtn
wait_visible UI/Pages/MeinMenuPage 30
wait_text $INFO/Title \"Поздравляем!\" 30
check_text $INFO/Text \"Вам начислена ежедневная награда 20 монет.\"
check_text $INFO/Buttons/MainBtn \"Забрать награду!\"
screenshot daily_reward.png
tap $INFO/Buttons/MainBtn
wait_gone UI/Popups/InfoPopup
tap UI/BottomMenu/Content/Item2
wait_visible $EARN/DailyReward 30
wait_text $EARN/DailyReward \"Каждый день дарим 20 монет\" 30
check_gone $EARN/NoPremium
screenshot earn_premium.png" --time-scale 4 || fail "the premium user's reward or earn page failed"
[ "$(count_ops take_reward 1)" -eq 1 ] || fail "the daily reward was not taken at the back end"

run won "$DEMO_IN
wait_visible UI/Pages/MeinMenuPage/Scroll/Content/Catalogue/CategoryN_0/Title 30
tap UI/BottomMenu/Content/Item1
wait_text $MY/WonView/Won/Play/Inner/Texts/Title \"Путёвка на море\" 30
check_gone $MY/WonView/Won/Play/Inner/Texts/Mark/Select
wait_visible $MY/WaitingView/Waiting/Play/Inner/Texts/Mark/Select
check_text $MY/WaitingView/Waiting/Play/Inner/Texts/Mark/Select \"Вы участвуете\"
screenshot my_plays.png" --time-scale 4 || fail "the won play is marked as one the user takes part in"
echo "premium_user: ok"

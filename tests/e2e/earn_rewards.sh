#!/usr/bin/env bash
# The earn page as demo user 2 (premium, a daily reward waiting) against a fresh local back end:
# the page loads the balance and the premium rewards before it shows them, the daily reward is
# claimed from the notifications' popup with the coins picture, and the balance grows by what the server
# credited.
# Usage: earn_rewards.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"
admin="${main%/backend/}/admin"

E=UI/Pages/ChargeOrEarnPage/Scroll/Content
INFO=UI/Popups/InfoPopup/Body
signin="${DEMO_IN/9990000001/9990000002}"

run earn "$signin
wait_text $INFO/Title \"Поздравляем!\" 30
check_text $INFO/Text \"Вам начислена ежедневная награда 20 монет.\"
check_visible $INFO/Picture
screenshot earn_daily.png
tap $INFO/Buttons/MainBtn
wait_gone UI/Popups/InfoPopup
tap UI/BottomMenu/Content/Item2
wait_visible UI/Pages/ChargeOrEarnPage
wait_text $E/DailyReward \"Каждый день дарим 20 монет\" 20
check_text $E/FriendReward \"100 монет за регистрацию друга по твоей ссылке\"
check_gone $E/Loading
check_gone $E/DailyClaim
check_text $E/Balance \"Баланс: 440 монет\"
check_visible $E/MoreAds/WatchBtn" --time-scale 4 || fail "expected the earn script to pass"

requests=$(curl -sf "$admin/requests") || fail "no request list from the back end"
count() {  # successful requests of an operation
  printf '%s' "$requests" | python3 -c '
import json, sys
print(sum(1 for r in json.load(sys.stdin) if r.get("op") == sys.argv[1] and r.get("result") == 1))' "$1"
}
[ "$(count get_my_info)" -ge 1 ] || fail "the earn page did not load the user's record"
[ "$(count get_notifications)" -ge 1 ] || fail "the earn page did not load the premium status"
[ "$(count take_reward)" -eq 1 ] || fail "the daily reward was not claimed once"
# The order at the back end: the page asked for the advert only after what it shows was in.
order=$(printf '%s' "$requests" | python3 -c '
import json, sys
ops = [r.get("op") for r in json.load(sys.stdin)]
print(ops.index("get_my_info") < ops.index("get_ad_for_earn"))')
[ "$order" = True ] || fail "get_ad_for_earn went out before the page had loaded"
# A failed load says so and its button loads again; the page shows nothing it has not loaded.
curl -sf "$admin/fault?op=get_my_info&kind=error&value=11&count=1" >/dev/null || fail "no fault endpoint"
run retry "$GUEST_IN
tap UI/BottomMenu/Content/Item2
wait_visible $E/Loading/RetryBtn 20
check_text $E/Loading/Text \"Не удалось загрузить баланс и награды. Проверьте соединение и попробуйте снова.\"
check_gone $E/DailyReward
check_gone $E/Watch
screenshot earn_failed.png
tap $INFO/Buttons/MainBtn
tap $E/Loading/RetryBtn
wait_text $E/DailyReward \"Каждый день дарим 10 монет\" 20
check_text $E/Balance \"Баланс: 100 монет\"
check_gone $E/Loading" --time-scale 4 || fail "expected the retry script to pass"

for shot in earn_daily earn_failed; do
  is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"
done
echo "earn_rewards: ok"

#!/usr/bin/env bash
# Coins for adverts against a fresh local back end: a guest opens the earn page, watches the
# back end's advert video to its end, and the balance grows by the reward the server credited;
# an advert closed early earns nothing.
# Usage: coins.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

E=UI/Pages/ChargeOrEarnPage/Scroll/Content
INFO=UI/Popups/InfoPopup/Body
start="$GUEST_IN"'
tap UI/BottomMenu/Content/Item2
wait_visible UI/Pages/ChargeOrEarnPage
wait_text '$E'/Balance "Баланс: 100 монет"
wait_gone '$E'/Watch/Loader 20'

run watch "$start
screenshot earn.png
tap $E/Watch/WatchBtn
wait_visible UI/AdvertOverlay 20
sleep 1
screenshot advert.png
wait_text UI/AdvertOverlay/Countdown \"Награда получена\" 30
tap UI/AdvertOverlay/CloseBtn
wait_gone UI/AdvertOverlay
wait_text $INFO/Text \"Вам начислено 5 монет.\" 20
check_text $INFO/Title \"Поздравляем!\"
screenshot reward.png
tap $INFO/Buttons/MainBtn
wait_gone UI/Popups/InfoPopup
check_text $E/Balance \"Баланс: 105 монет\"
check_visible $E/Watch/TimerBack
screenshot wait.png" --time-scale 4 || fail "expected the watch script to pass"
grep -q 'Request:op_code=get_ad_for_earn' "$work/watch.log" || fail "the earn page did not ask the back end"
grep -q 'local advert watched to its end' "$work/watch.log" || fail "the advert was not played to its end"
grep -q 'Request:op_code=take_reward_for_ad' "$work/watch.log" || fail "no reward was claimed"
grep -q '\[LOG\]\[AD\] ShowTimer totalWait 75' "$work/watch.log" || fail "the server's wait was not counted down"
for shot in earn advert reward wait; do
  is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"
done

# Closed before its end: no reward is claimed and the balance stays.
run early "$start
tap $E/Watch/WatchBtn
wait_visible UI/AdvertOverlay 20
tap UI/AdvertOverlay/CloseBtn
wait_gone UI/AdvertOverlay
sleep 6
check_text $E/Balance \"Баланс: 100 монет\"
check_gone $INFO" --time-scale 4 || fail "expected the early-close script to pass"
grep -q 'local advert closed before its end' "$work/early.log" || fail "the early close was not noticed"
grep -q 'Request:op_code=take_reward_for_ad' "$work/early.log" && fail "a reward was claimed for an advert closed early"
echo "coins: ok"

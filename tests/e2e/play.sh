#!/usr/bin/env bash
# Play registration end to end against a fresh local back end: demo user 1 registers for a free
# play after its own video and for a paid play (the balance goes down by the back end's reply).
# The quiz and donation plays are in play_quiz.sh, the team play in play_team.sh.
# Usage: play.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/play_steps.bash"

run free "$DEMO_IN
$(open_play 0 "Смартфон нового поколения")
check_text $P/Status \"Регистрация открыта\"
sleep 1
screenshot free_open.png
tap $P/Actions/RegisterBtn
$(watch_video 4)
$registered
screenshot free_done.png
tap $INFO/Buttons/MainBtn
wait_text $P/Status \"Вы участвуете в розыгрыше. Ожидайте результатов!\"
check_visible $P/Actions/CancelBlock/OptoutBtn
check_gone $P/Actions/RegisterBtn
screenshot free_waiting.png" || fail "the free play's registration failed"

run paid "$DEMO_IN
$(open_play 1 "Выходные в Санкт-Петербурге")
tap $P/Actions/RegisterBtn
wait_text $INFO/Title \"Важная информация\" 30
sleep 1
check_text $INFO/Text \"Стоимость участия 50 монет. Монеты будут списаны с вашего баланса после регистрации.\"
screenshot paid_confirm.png
tap $INFO/Buttons/MainBtn
$(watch_video 7)
$registered
tap $INFO/Buttons/MainBtn
wait_text $P/Status \"Вы участвуете в розыгрыше. Ожидайте результатов!\"" || fail "the paid play's registration failed"
grep -q '"new_coins_value":100' "$work/paid.log" || fail "the paid registration did not bring the balance down to 100"
grep -q 'Answer register_to_play: .*"registered":"1"' "$work/paid.log" || fail "no registration reply"

for shot in free_open free_done free_waiting paid_confirm; do
  is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"
done
if [ -n "${PLAY_SHOTS:-}" ]; then mkdir -p "$PLAY_SHOTS" && cp "$work"/shots/*.png "$PLAY_SHOTS"/; fi
echo "play: ok"

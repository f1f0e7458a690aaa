#!/usr/bin/env bash
# Play registration end to end against a fresh local back end: demo user 1 registers for a free
# play after its own video, for a paid play (the balance goes down by the back end's reply), for a
# quiz play and a donation play (whose next donation waits), and creates a team in a team play;
# then demo user 2 joins that team with its code.
# Usage: play.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

C=UI/Pages/MeinMenuPage/Scroll/Content/Catalogue
PAGE=UI/Pages/PlayInfoPage
P=$PAGE/Scroll/Content
INFO=UI/Popups/InfoPopup/Body
MEDIA=UI/Popups/MediaPopup
QUIZ=UI/Popups/QuizPopup
TEAM=UI/Popups/TeamPopup/Body
# Demo user 2 has a daily reward waiting: the notifications poll offers it on the home page.
ANNA_IN="${DEMO_IN//9990000001/9990000002}
wait_text $INFO/Title \"Поздравляем!\" 30
tap $INFO/Buttons/MainBtn
wait_gone UI/Popups/InfoPopup 30"

# Opens the first play of category panel N; each panel is 570 px below the one before.
open_play() {
  local n="$1" title="$2"
  printf 'wait_visible %s/CategoryN_0/Title 30\nsleep 1\n' "$C"
  [ "$n" -gt 0 ] && printf 'drag UI/Pages/MeinMenuPage/Scroll 0 %d 120\nsleep 1\n' "$((-570 * n))"
  printf 'tap %s/CategoryN_%d/Row/Content/Play\nwait_text %s/InfoTitle "%s" 30\n' "$C" "$n" "$P" "$title"
}
# The play's own video: watched for its minimum time, then closed.
watch_video() {
  printf 'wait_visible %s/CloseBtn 30\nsleep %s\ntap %s/CloseBtn\nwait_gone %s 30\n' "$MEDIA" "$1" "$MEDIA" "$MEDIA"
}
registered="wait_text $INFO/Title \"Отлично!\" 30
check_text $INFO/Text \"Вы успешно зарегистрированы!\""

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

run quiz "$DEMO_IN
$(open_play 2 "Робот-пылесос")
tap $P/Actions/RegisterBtn
$(watch_video 4)
wait_visible $QUIZ/Body/NextBtn 30
check_text $QUIZ/Body/Amount \"Вопрос 1 / 2\"
check_text $QUIZ/Body/NextBtn/Text \"ДАЛЕЕ\"
tap $QUIZ/Body/AnswerBtn
tap $QUIZ/AnswersPanel/Roller/Content/2
tap $QUIZ/AnswersPanel/DoneBtn
wait_text $QUIZ/Body/AnswerBtn/Text \"2 года\"
sleep 0.5
screenshot quiz_first.png
tap $QUIZ/Body/NextBtn
wait_text $QUIZ/Body/Amount \"Вопрос 2 / 2\"
check_text $QUIZ/Body/NextBtn/Text \"ОТВЕТИТЬ И УЧАСТВОВАТЬ\"
tap $QUIZ/Body/AnswerBtn
tap $QUIZ/AnswersPanel/Roller/Content/2
tap $QUIZ/AnswersPanel/DoneBtn
wait_text $QUIZ/Body/AnswerBtn/Text \"Три\"
tap $QUIZ/Body/NextBtn
$registered
tap $INFO/Buttons/MainBtn
wait_gone $QUIZ" || fail "the quiz play's registration failed"
grep -q 'register_to_play.*quiz_result' "$work/quiz.log" || fail "no quiz registration sent"

run donation "$DEMO_IN
$(open_play 5 "Конструктор")
wait_text $P/DonateBlock/Progress \"3500 / 10000 руб.\" 30
check_text $P/DonateBlock/JoinBtn/Text \"ПОЖЕРТВОВАТЬ\"
sleep 0.5
screenshot donation_open.png
tap $P/DonateBlock/JoinBtn
$(watch_video 4)
wait_text $INFO/Title \"Отлично!\" 30
check_text $INFO/Text \"Спасибо за ваш вклад!\"
tap $INFO/Buttons/MainBtn
wait_text $P/DonateBlock/Progress \"4000 / 10000 руб.\" 30
sleep 1.5
screenshot donation_locked.png" || fail "the donation failed"
grep -q 'Answer register_to_play: .*"allow_register_after":"75"' "$work/donation.log" || fail "the donation did not lock the next one"

run team_create "$DEMO_IN
$(open_play 3 "Набор косметики")
tap $P/Actions/RegisterBtn
wait_visible $TEAM/Input 30
tap $TEAM/CreateBtn
wait_text $INFO/Text \"Для создания новой команды нужно ввести код-пароль команды.\"
tap $INFO/Buttons/MainBtn
type $TEAM/Input Орлы2026
sleep 0.5
screenshot team_popup.png
tap $TEAM/CreateBtn
$(watch_video 4)
$registered
tap $INFO/Buttons/MainBtn
wait_text $P/RegistredCodeBlock/Code \"Орлы2026\"
drag $PAGE/Scroll 0 -400 120
wait_visible $P/TeamBlock/List/Member0 30
sleep 0.5
screenshot team_created.png" || fail "creating a team failed"

# The second user is premium: no advert before the registration.
run team_join "$ANNA_IN
$(open_play 3 "Набор косметики")
sleep 1
tap $P/Actions/RegisterBtn
wait_visible $TEAM/Input 30
type $TEAM/Input Орлы
tap $TEAM/JoinBtn
wait_text $INFO/Text \"Такой команды не существует. Проверьте корретность введеного кода или создайте свою команду.\" 30
tap $INFO/Buttons/MainBtn
type $TEAM/Input 2026
tap $TEAM/JoinBtn
$registered
tap $INFO/Buttons/MainBtn
wait_text $P/RegistredCodeBlock/Code \"Орлы2026\"
drag $PAGE/Scroll 0 -400 120
wait_visible $P/TeamBlock/List/Member1 30
sleep 0.5
screenshot team_joined.png" || fail "joining the team failed"

for shot in free_open free_done free_waiting paid_confirm quiz_first donation_open donation_locked team_popup team_created \
  team_joined; do
  is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"
done
if [ -n "${PLAY_SHOTS:-}" ]; then mkdir -p "$PLAY_SHOTS" && cp "$work"/shots/*.png "$PLAY_SHOTS"/; fi
echo "play: ok"

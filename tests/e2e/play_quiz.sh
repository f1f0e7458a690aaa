#!/usr/bin/env bash
# Play registration end to end: demo user 1 answers a play's quiz to register, and donates to a
# donation play, whose next donation then waits.
# Usage: play_quiz.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/play_steps.bash"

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

for shot in quiz_first donation_open donation_locked; do
  is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"
done
if [ -n "${PLAY_SHOTS:-}" ]; then mkdir -p "$PLAY_SHOTS" && cp "$work"/shots/*.png "$PLAY_SHOTS"/; fi
echo "play_quiz: ok"

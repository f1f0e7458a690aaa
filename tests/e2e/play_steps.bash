# Shared by the play scripts (play.sh, play_quiz.sh, play_team.sh): node paths and the steps
# that open a play, watch its video and confirm a registration. Sourced after lib.sh.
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

# Opens the first play of category panel N; each panel is 570 px below the one before. The
# second, short drag stops the fling of the first at once, so where the list stops does not
# depend on how long the frames took.
open_play() {
  local n="$1" title="$2"
  printf 'wait_visible %s/CategoryN_0/Title 30\nsleep 1\n' "$C"
  [ "$n" -gt 0 ] && printf 'drag UI/Pages/MeinMenuPage/Scroll 0 %d 120\ndrag UI/Pages/MeinMenuPage/Scroll 0 -20 40\nsleep 1\n' "$((-570 * n))"
  printf 'tap %s/CategoryN_%d/Row/Content/Play\nwait_text %s/InfoTitle "%s" 30\n' "$C" "$n" "$P" "$title"
}
# The play's own video: watched for its minimum time, then closed.
watch_video() {
  printf 'wait_visible %s/CloseBtn 30\nsleep %s\ntap %s/CloseBtn\nwait_gone %s 30\n' "$MEDIA" "$1" "$MEDIA" "$MEDIA"
}
registered="wait_text $INFO/Title \"Отлично!\" 30
check_text $INFO/Text \"Вы успешно зарегистрированы!\""


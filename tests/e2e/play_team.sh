#!/usr/bin/env bash
# A team play end to end: demo user 1 creates a team in a team play; then demo user 2 joins that
# team with its code.
# Usage: play_team.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/play_steps.bash"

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

for shot in team_popup team_created team_joined; do
  is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"
done
if [ -n "${PLAY_SHOTS:-}" ]; then mkdir -p "$PLAY_SHOTS" && cp "$work"/shots/*.png "$PLAY_SHOTS"/; fi
echo "play_team: ok"

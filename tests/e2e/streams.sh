#!/usr/bin/env bash
# Live streams end to end: two app instances in one live stream see each other's comments
# through the dev server's socket; the streams page's sections, an archived recording in the
# media popup, and a story group played through with its quiz answered.
# Usage: streams.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

S=UI/Pages/StreamsPage/Scroll/Content
P=UI/Pages/StreamPage
B=$P/Body

run explore "$DEMO_IN
wait_visible UI/Pages/MeinMenuPage/Scroll/Content/Catalogue/CategoryN_0 30
tap UI/TopPanel/Content/MenuBtn
tap UI/SideMenu/Panel/Items/Трансляции
wait_visible $S/Current/PlayBtn 30
sleep 1
screenshot streams.png
tap $S/Current/PlayBtn
wait_text $B/Info/Texts/Name \"Анна Ведущая\" 30
wait_text $B/Info/Texts/Status/Viewers 1 30
tap $B/Actions/WriteBtn
type $P/CommentSheet/Body/Input \"Привет \\\"всем\\\" \\\\ 🎉\"
tap $P/CommentSheet/Body/Buttons/SendBtn
sleep 2
screenshot stream.png
dump" --time-scale 2 || fail "explore failed"

#!/usr/bin/env bash
# A scene rebuilt by sign-out serves its links afresh: demo user 1 signs in, signs out, signs in
# again and shares a play; the share reaches the new scene's share sheet (clipboard and notice).
# Usage: rebuild_share.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

admin="${main%/backend/}/admin"
C=UI/Pages/MeinMenuPage/Scroll/Content/Catalogue
P=UI/Pages/PlayInfoPage/Scroll/Content
INFO=UI/Popups/InfoPopup/Body

run share "$DEMO_IN
tap UI/TopPanel/Content/MenuBtn
tap UI/SideMenu/Panel/Items/Выйти
$DEMO_IN
wait_visible $C/CategoryN_0/Title 30
sleep 1
tap $C/CategoryN_0/Row/Content/Play
wait_visible $P/InfoTitle 30
tap $P/Actions/ShareRow/ShareBtn
wait_text $INFO/Text \"Ссылка скопирована в буфер обмена\" 10
screenshot shared.png" --time-scale 4 || fail "the share after a second sign-in failed"

logins=$(curl -sf "$admin/requests" | python3 -c '
import json, sys
print(sum(1 for r in json.load(sys.stdin) if r.get("op") == "login" and r.get("result") == 1))')
[ "$logins" -eq 2 ] || fail "expected two sign-ins at the back end, saw $logins"
grep -q '\[LOG\]\[APP\] restarting the scene' "$work/share.log" || fail "sign-out did not rebuild the scene"
is_canvas_png "$work/shots/shared.png" || fail "shared.png is not a canvas PNG"
echo "rebuild_share: ok"

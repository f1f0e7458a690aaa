#!/usr/bin/env bash
# Profiles end to end: the demo user opens a winner's public profile from the winners page,
# subscribes, finds the winner among the subscriptions, and unblocks the winner the black list
# holds, against a fresh local back end; the profile's buttons do not overlap.
# Usage: profile.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

admin="${main%/backend/}/admin"
INFO=UI/Popups/InfoPopup/Body
W=UI/Pages/WinnersPage
P=UI/Pages/ProfilePage/Scroll/Content/ProfileView
S=UI/Pages/ProfilePage/Scroll/Content/SubscriptionsView
B=UI/Pages/BlackListPage/Scroll/Content
MENU=UI/SubMenu/Sheet/Buttons

run profile "$DEMO_IN
wait_visible UI/Pages/MeinMenuPage/Scroll/Content/Catalogue/CategoryN_0 30
tap UI/TopPanel/Content/MenuBtn
tap UI/SideMenu/Panel/Items/Победители
wait_visible $W/Scroll/Content/Line0 30
tap $W/Scroll/Content/Line0
wait_text $P/Head/Top/Names/Name \"Смирнова Анна\" 30
check_text $P/Head/Subscription/SubscribeBtn \"ПОДПИСАТЬСЯ\"
check_visible $P/Wins
check_visible UI/Pages/ProfilePage/Scroll/Content/ProfileView/CommentsBlock
sleep 1
screenshot profile.png
dump
tap $P/Head/Subscription/SubscribeBtn
wait_text $P/Head/Subscription/SubscribeBtn \"ОТПИСАТЬСЯ\" 30
tap UI/TopPanel/Content/BackBtn
wait_visible $W/Scroll/Content/Line0 30
sleep 0.5
tap UI/TopPanel/Content/BackBtn
wait_visible UI/TopPanel/Content/MenuBtn 30
tap UI/TopPanel/Content/MenuBtn
tap UI/SideMenu/Panel/Items/Подписки
wait_visible $S/Lines/User500000 30
check_text $S/Lines/User500000/Row/Texts/Name \"Смирнова Анна <color=\\\"grey\\\">(ID: 500000)</color>\"
screenshot subscriptions.png
tap $S/Tabs/SubscribersTab
wait_visible $S/Lines/User2 30
check_visible $S/Lines/User2/Buttons/SubscribeBtn
tap $S/Lines/User2/Buttons/SubscribeBtn
wait_visible $S/Lines/User2/Buttons/Distance 30
check_gone $S/Lines/User2/Buttons/SubscribeBtn
tap $S/Lines/User2
wait_text $P/Head/Top/Names/Name \"Анна Смирнова\" 30
wait_text $P/Head/Subscription/SubscribeBtn \"ОТПИСАТЬСЯ\"
wait_text $P/Head/Insta/Handle \"@anna.smirnova\"
tap UI/TopPanel/Content/BackBtn
wait_visible UI/TopPanel/Content/MenuBtn 30
tap UI/TopPanel/Content/MenuBtn
tap UI/SideMenu/Panel/Items/Сообщения
wait_visible UI/Pages/MessagesPage/MenuBtn 30
tap UI/Pages/MessagesPage/MenuBtn
wait_visible \"$MENU/Чёрный список\"
tap \"$MENU/Чёрный список\"
wait_visible $B/Lines/Banned500003 30
check_text $B/Lines/Banned500003/Row/Title \"Соколов Алексей(500003)\"
screenshot blacklist.png
tap $B/Lines/Banned500003/Row/UnblockBtn
wait_text $INFO/Title \"Удаление из черного списка\"
tap $INFO/Buttons/MainBtn
wait_gone $B/Lines/Banned500003 30
wait_visible $B/Empty 30" --time-scale 4 || fail "the profile script failed"

curl -sf "$admin/requests" >"$work/requests.json" || fail "no request list from the back end"
python3 - "$work/requests.json" <<'PY' || fail "the back end did not see what the profile sent"
import json, sys
rs = json.load(open(sys.argv[1]))
def seen(op, **data):
    return any(r.get("op") == op and r.get("result") == 1 and
               all(r.get("data", {}).get(k) == v for k, v in data.items()) for r in rs)
checks = [("get_profile", {"user_id": "500000"}), ("subscribe_to_user", {"user_id": "500000"}),
          ("get_my_subscriptions", {}), ("get_subscribed_to_me", {}), ("subscribe_to_user", {"user_id": "2"}),
          ("get_profile", {"user_id": "2"}), ("get_banned_users", {}), ("ban_user", {"user_id": "500003", "ban": "0"})]
missing = [c for c in checks if not seen(c[0], **c[1])]
if missing:
    print("missing:", missing)
    sys.exit(1)
PY

# No two buttons of the profile overlap.
geometry "$work/profile.log" --under UI/Pages/ProfilePage || fail "buttons of the profile overlap"
grep -q 'secret1' "$work/profile.log" && fail "the password was logged"
for shot in profile subscriptions blacklist; do
  is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"
done
echo "profile: ok"

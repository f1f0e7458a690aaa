#!/usr/bin/env bash
# The gallery end to end: demo user 1 opens the gallery from the profile and one photo large,
# writes a comment under it, deletes another user's comment under the own photo, then deletes
# the photo; on user 2's photo (reached from the photo wall) the menu blocks its owner and
# ban_user reaches the back end. The controls of both pages never overlap.
# Usage: gallery.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

admin="${main%/backend/}/admin"
C=UI/Pages/UserAccountPage/Scroll/Content/UserData
G=UI/Pages/GalleryPage/Scroll/Content
P=UI/Pages/GalleryBigPage/Scroll/Content
W=UI/Popups/AddCommentPopup/Body
INFO=UI/Popups/InfoPopup/Body
MENU=UI/SubMenu/Sheet/Buttons
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=400x300 -frames:v 1 "$work/picture.jpg" || fail "no picture made"

# Sign-in (wire 2) with the demo password's MD5; uploads (upload_photo, wire 58).
login() {
  curl -sf -c "$1" -b "$1" "${main}?op_code=2" --data-urlencode "data[phone]=%2B7999000000$2" \
    --data-urlencode "data[email]=" --data-urlencode "data[password]=e52d98c459819a11775936d8dfbb7929" \
    --data-urlencode "data[os]=1" | grep -q '"result":1' || fail "demo user $2 could not sign in"
}
upload() {
  curl -sf -c "$1" -b "$1" "${main}?op_code=58" -F "data[title]=" \
    -F "photo=@$work/picture.jpg;filename=user_photo;type=image/jpeg" |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["response"]["photo_id"])'
}
comments() {  # get_comments (wire 62) of a photo, as user $1's jar sees them: "id author text" lines
  curl -sf -c "$1" -b "$1" "${main}?op_code=62&data%5Bobject%5D=user_photo&data%5Bid%5D=$2" | python3 -c '
import json, sys, urllib.parse
for c in json.load(sys.stdin)["response"]["comments"]:
    print(c["id"], c["user_id"], urllib.parse.unquote(c["comment"]))'
}
one=$work/one.jar
two=$work/two.jar
login "$one" 1
login "$two" 2
oldest=$(upload "$one")
older=$(upload "$one")
newer=$(upload "$one")
theirs=$(upload "$two")
# User 2 comments under user 1's newer photo (comment_add, wire 55).
reply=$(curl -sf -c "$two" -b "$two" "${main}?op_code=55" --data-urlencode "data[object]=user_photo" \
  --data-urlencode "data[id]=$newer" --data-urlencode "data[comment_id]=0" --data-urlencode "data[comment]=Чужой комментарий")
foreign=$(printf '%s' "$reply" | python3 -c 'import json,sys; print(json.load(sys.stdin)["response"]["comment_id"])')
mine=$((foreign + 1))

check_geometry() { geometry "$1" --under "UI/Pages/$2"; }

OPEN_PROFILE='tap UI/TopPanel/Content/MenuBtn
tap "UI/SideMenu/Panel/Items/Личный кабинет"
wait_visible '$C' 30'

# ---- the own gallery: open, comment, delete another's comment under the own photo
run own "$DEMO_IN
$OPEN_PROFILE
wait_visible $C/PhotoContainer/Photo$newer 30
sleep 1
drag $C/Counters 0 -700 20
sleep 1
tap $C/ShowMorePhotoButton
wait_visible $G/Row0/Photo$oldest 30
check_visible $G/Row0/Photo$newer
sleep 1
screenshot gallery.png
dump
tap $G/Row0/Photo$newer
wait_visible $P/Frame 30
check_text $P/Controls/Counter \"1 из 3\"
check_gone $P/Controls/PrevBtn
check_visible $P/Controls/NextBtn
sleep 1
screenshot photo.png
dump
drag $P/Controls/Counter 0 -500 20
sleep 1
wait_text $P/Comment$foreign/Body/Text \"Чужой комментарий\" 30
screenshot photo_comments.png
dump
tap $P/CommentsBlock/WriteBtn
wait_visible $W/Input
type $W/Input \"Отличное фото\"
tap $W/Buttons/SendBtn
wait_gone UI/Popups/AddCommentPopup 30
wait_text $P/Comment$mine/Body/Text \"Отличное фото\" 30
tap $P/Comment$foreign/Body/Head/OptionsBtn
wait_visible \"$MENU/Удалить комментарий\"
check_gone \"$MENU/Редактировать комментарий\"
screenshot comment_menu.png
tap \"$MENU/Удалить комментарий\"
wait_text $INFO/Title \"Удаление комментария\"
tap $INFO/Buttons/MainBtn
wait_text $INFO/Text \"Сообщение удалено!\" 30
tap $INFO/Buttons/MainBtn
wait_gone $P/Comment$foreign 30
check_visible $P/Comment$mine
tap $P/Controls/NextBtn
wait_text $P/Controls/Counter \"2 из 3\" 30
check_gone $P/Comment$mine
sleep 1
screenshot next.png" --time-scale 4 || fail "the own gallery flow failed"
check_geometry "$work/own.log" GalleryPage || fail "the gallery's controls overlap"
check_geometry "$work/own.log" GalleryBigPage || fail "the photo page's controls overlap"
[ "$(comments "$one" "$newer")" = "$mine 1 Отличное фото" ] ||
  fail "the back end does not hold exactly the new comment: $(comments "$one" "$newer")"
curl -sf "$admin/requests" | python3 -c '
import json, sys
reqs = json.load(sys.stdin)
adds = [r for r in reqs if r["op"] == "comment_add" and r["result"] == 1]
assert any(r["data"].get("object") == "user_photo" and r["data"].get("id") == sys.argv[1] and
           r["data"].get("comment") == "Отличное фото" for r in adds), adds
dels = [r for r in reqs if r["op"] == "comment_delete"]
assert [(r["data"].get("id"), r["result"]) for r in dels] == [(sys.argv[2], 1)], dels
fetches = [r for r in reqs if r["op"] == "get_comments" and r["data"].get("object") == "user_photo"]
assert {r["data"].get("id") for r in fetches} >= {sys.argv[1], sys.argv[3]}, fetches
' "$newer" "$foreign" "$older" || fail "the comments did not reach the back end as written"

# ---- deleting the own photo from the large view: the other one shows, the gallery closes up
run delete "$DEMO_IN
$OPEN_PROFILE
wait_visible $C/PhotoContainer/Photo$newer 30
sleep 1
drag $C/Counters 0 -700 20
sleep 1
tap $C/PhotoContainer/Photo$newer
wait_visible $P/Frame 30
tap $P/OptionsBtn
wait_visible \"$MENU/Удалить фото\"
check_gone $MENU/Заблокировать
tap \"$MENU/Удалить фото\"
wait_text $P/Controls/Counter \"1 из 2\" 30
back
wait_visible $C/PhotoContainer/Photo$older 30
check_gone $C/PhotoContainer/Photo$newer" --time-scale 4 || fail "the photo could not be deleted from its page"
curl -sf -c "$one" -b "$one" "${main}?op_code=12" | python3 -c '
import json, sys
ids = [p["id"] for p in json.load(sys.stdin)["response"]["photos"]]
assert ids == [sys.argv[1], sys.argv[2]], ids
' "$older" "$oldest" || fail "the back end still lists the deleted photo"

# ---- someone else's photo (their upload, then three demo photos): a swipe shows the next one, a
# short drag snaps back; the menu blocks its owner
run block "$DEMO_IN
$OPEN_PROFILE
sleep 1
drag $C/Counters 0 -700 20
sleep 1
tap $C/PhotoWallBtn
wait_visible UI/Pages/PhotoWallPage/Scroll/Content/Photos/Row0/Photo0 30
tap UI/Pages/PhotoWallPage/Scroll/Content/Photos/Row0/Photo0
wait_visible UI/Pages/WallPhotoBigPage/Scroll/Content/Buttons/ProfileBtn 30
tap UI/Pages/WallPhotoBigPage/Scroll/Content/Buttons/ProfileBtn
wait_visible UI/Pages/ProfilePage/Scroll/Content/ProfileView/Gallery/Tiles/Photo_$theirs 30
tap UI/Pages/ProfilePage/Scroll/Content/ProfileView/Gallery/Tiles/Photo_$theirs
wait_visible $P/Frame 30
check_text $P/Controls/Counter \"1 из 4\"
drag $P/Frame -300 0 10
wait_text $P/Controls/Counter \"2 из 4\" 30
drag $P/Frame 60 0 10
sleep 1
check_text $P/Controls/Counter \"2 из 4\"
tap $P/OptionsBtn
wait_visible $MENU/Заблокировать
check_visible $MENU/Пожаловаться
check_gone \"$MENU/Удалить фото\"
screenshot their_menu.png
tap $MENU/Заблокировать
wait_text $INFO/Title \"Блокировка пользователя\"
tap $INFO/Buttons/MainBtn
wait_text $INFO/Title \"Пользователь заблокирован\" 30
screenshot blocked.png
tap $INFO/Buttons/MainBtn" --time-scale 4 || fail "blocking the photo's owner failed"
curl -sf "$admin/requests" | python3 -c '
import json, sys
bans = [r for r in json.load(sys.stdin) if r["op"] == "ban_user"]
assert [(r["data"], r["result"]) for r in bans] == [({"user_id": "2", "ban": "1"}, 1)], bans
' || fail "ban_user did not reach the back end with the owner"
# get_banned_users (wire 31): user 2 is on user 1's black list now (beside the demo's blocked winner).
curl -sf -c "$one" -b "$one" "${main}?op_code=31" | python3 -c '
import json, sys
ids = [u["user_id"] for u in json.load(sys.stdin)["response"]["banned_users"]]
assert "2" in ids, ids
' || fail "the back end did not keep the block"
for shot in gallery photo photo_comments comment_menu next their_menu blocked; do
  is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"
done
echo "gallery: ok"

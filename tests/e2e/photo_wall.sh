#!/usr/bin/env bash
# The photo wall in the running app against the local back end: a tapped photo opens large with
# its author's name and leads to the author's profile; a search finds a user by name (search_user)
# and opens that profile, and a search that finds nobody says so; the own avatar goes through the
# cropper to set_photo (a JPEG file part) and get_my_info then serves it. No two tappable controls
# of the wall or the photo overlap, and none reaches under the bottom menu.
# Usage: photo_wall.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

admin="${main%/backend/}/admin"
C=UI/Pages/UserAccountPage/Scroll/Content/UserData
WALL=UI/Pages/PhotoWallPage/Scroll/Content
BIG=UI/Pages/WallPhotoBigPage/Scroll/Content
PROFILE=UI/Pages/ProfilePage/Scroll/Content/ProfileView
P=UI/Popups/UploadPhotoPopup/Body
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240 -frames:v 1 "$work/wall.jpg" || fail "no picture made"
ffmpeg -loglevel error -y -f lavfi -i smptebars=size=480x480 -frames:v 1 "$work/avatar.png" || fail "no picture made"

# Demo user 1 and then user 2 (Анна Смирнова) put a photo each on the wall (login wire 2,
# upload_photo wire 58): hers is the newest, the first tile.
upload_as() {
  local jar="$work/cookies$1"
  curl -sf -c "$jar" -b "$jar" "${main}?op_code=2" --data-urlencode "data[phone]=%2B7999000000$1" \
    --data-urlencode "data[email]=" --data-urlencode "data[password]=e52d98c459819a11775936d8dfbb7929" \
    --data-urlencode "data[os]=1" | grep -q '"result":1' || fail "demo user $1 could not sign in"
  curl -sf -c "$jar" -b "$jar" "${main}?op_code=58" -F "data[title]=" \
    -F "photo=@$work/wall.jpg;filename=user_photo;type=image/jpeg" | grep -q '"result":1' ||
    fail "demo user $1 could not upload"
}
upload_as 1
upload_as 2

check_geometry() { geometry "$1" --under "UI/Pages/$2"; }

OPEN_WALL="tap UI/TopPanel/Content/MenuBtn
tap \"UI/SideMenu/Panel/Items/Личный кабинет\"
wait_visible $C 30
sleep 1
drag $C/Counters 0 -700 20
sleep 1
tap $C/PhotoWallBtn
wait_visible $WALL/Photos/Row0/Photo0 30"

run wall "$DEMO_IN
$OPEN_WALL
wait_visible $WALL/Photos/Row0/Photo1 30
check_visible $WALL/Search/SearchBtn
sleep 1
screenshot wall.png
dump
tap $WALL/Photos/Row0/Photo0
wait_text $BIG/Name \"Анна Смирнова\" 30
sleep 1
screenshot wall_photo.png
dump
tap $BIG/Buttons/ProfileBtn
wait_text $PROFILE/Head/Top/Names/Name \"Анна Смирнова\" 30
tap UI/TopPanel/Content/BackBtn
wait_visible $BIG/Name 30
tap UI/TopPanel/Content/BackBtn
wait_visible $WALL/Photos/Row0/Photo0 30
type $WALL/Search/Field \"нет такого\"
tap $WALL/Search/SearchBtn
wait_visible $WALL/NoUsers 30
check_gone $WALL/Photos
sleep 1
screenshot wall_nobody.png
tap UI/TopPanel/Content/BackBtn
wait_visible $C/PhotoWallBtn 30
tap $C/PhotoWallBtn
wait_visible $WALL/Photos/Row0/Photo0 30
check_gone $WALL/NoUsers
check_text $WALL/Search/Field \"\"
type $WALL/Search/Field \"анна\"
tap $WALL/Search/SearchBtn
wait_visible $WALL/Users/User2 30
check_gone $WALL/Photos
check_gone $WALL/NoUsers
sleep 1
screenshot wall_search.png
dump
tap $WALL/Users/User2
wait_text $PROFILE/Head/Top/Names/Name \"Анна Смирнова\" 30
tap UI/TopPanel/Content/BackBtn
wait_visible $WALL/Users/User2 30" || fail "the wall, its photo page or the search did not work"
check_geometry "$work/wall.log" PhotoWallPage || fail "the wall's controls overlap"
check_geometry "$work/wall.log" WallPhotoBigPage || fail "the wall photo's controls overlap"

curl -sf "$admin/requests" | python3 -c '
import json, sys
reqs = json.load(sys.stdin)
searches = [r for r in reqs if r["op"] == "search_user"]
assert [s["data"].get("s") for s in searches] == ["нет такого", "анна"], searches
assert all(s["result"] == 1 and s["method"] == "GET" for s in searches), searches
assert any(r["op"] == "get_profile" and r["data"].get("user_id") == "2" for r in reqs), "no profile of user 2"
' || fail "the search did not reach the back end as typed"

# The avatar: the cropper, then set_photo with the JPEG part; the profile shows the new one.
run avatar "$DEMO_IN
tap UI/TopPanel/Content/MenuBtn
tap \"UI/SideMenu/Panel/Items/Личный кабинет\"
wait_visible $C/Head/AvatarBlock/AvatarBtn 30
check_visible $C/Head/AvatarBlock/Avatar/Frame
tap $C/Head/AvatarBlock/AvatarBtn
wait_visible $P/Pick/PathField
type $P/Pick/PathField \"$work/avatar.png\"
tap $P/Pick/OpenBtn
wait_gone $P/Message
sleep 1
tap $P/DoneBtn
wait_gone UI/Popups/UploadPhotoPopup 30
sleep 2
screenshot avatar.png
dump" || fail "the avatar could not be changed"
curl -sf "$admin/requests" | python3 -c '
import json, sys
reqs = json.load(sys.stdin)
sets = [r for r in reqs if r["op"] == "set_photo"]
assert len(sets) == 1 and sets[0]["result"] == 1, sets
f = sets[0]["files"][0]
assert (f["field"], f["file_name"], f["content_type"]) == ("photo", "user_photo", "image/jpeg"), f
i = reqs.index(sets[0])
assert any(r["op"] == "get_my_info" for r in reqs[i + 1:]), "the profile did not reload after set_photo"
' || fail "set_photo did not reach the back end as the photo file part, or the profile did not reload"
url=$(curl -sf -c "$work/cookies1" -b "$work/cookies1" "${main}?op_code=12" |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["response"]["photo_url"])')
case "$url" in */media/avatar_1_*.jpg) ;; *) fail "get_my_info serves no new avatar: $url" ;; esac
curl -sf "$url" -o "$work/avatar_stored.jpg" || fail "the avatar is not served"
[ "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 "$work/avatar_stored.jpg")" = \
  "mjpeg,1024,1024" ] || fail "the stored avatar is not the 1024 JPEG square"
for shot in wall wall_photo wall_search wall_nobody avatar; do
  is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"
done
echo "photo_wall: ok"

#!/usr/bin/env bash
# Photos of demo user 1 uploaded to the local back end (as the upload would send them: the file
# part "photo", named "user_photo", image/jpeg) show on the profile: three tiles and "Все фото",
# which opens the gallery with all five; a deleted photo is no longer served nor shown.
# Usage: photos.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

admin="${main%/backend/}/admin"
C=UI/Pages/UserAccountPage/Scroll/Content/UserData
G=UI/Pages/GalleryPage/Scroll/Content
jar="$work/cookies"
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=400x300 -frames:v 1 "$work/picture.jpg" || fail "no picture made"
# login (wire 2) with the demo password's MD5, then five uploads (upload_photo, wire 58).
curl -sf -c "$jar" -b "$jar" "${main}?op_code=2" --data-urlencode "data[phone]=%2B79990000001" \
  --data-urlencode "data[email]=" --data-urlencode "data[password]=e52d98c459819a11775936d8dfbb7929" \
  --data-urlencode "data[os]=1" | grep -q '"result":1' || fail "the demo user could not sign in"
ids=()
for _ in 1 2 3 4 5; do
  reply=$(curl -sf -c "$jar" -b "$jar" "${main}?op_code=58" -F "data[title]=" \
    -F "photo=@$work/picture.jpg;filename=user_photo;type=image/jpeg")
  ids+=("$(printf '%s' "$reply" | python3 -c 'import json,sys; print(json.load(sys.stdin)["response"]["photo_id"])')")
done
url=$(curl -sf -c "$jar" -b "$jar" "${main}?op_code=12" |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["response"]["photos"][0]["url"])')
cmp -s <(curl -sf "$url") "$work/picture.jpg" || fail "the back end does not serve the upload back"

OPEN_PROFILE='tap UI/TopPanel/Content/MenuBtn
tap "UI/SideMenu/Panel/Items/Личный кабинет"
wait_visible '$C' 30'
newest=${ids[4]}
oldest=${ids[0]}
run gallery "$DEMO_IN
$OPEN_PROFILE
wait_visible $C/PhotoContainer/Photo$newest 30
check_visible $C/PhotoContainer/Photo${ids[2]}
check_gone $C/PhotoContainer/Photo${ids[1]}
check_gone $C/NoPhotos
sleep 1
drag $C/Counters 0 -700 20
sleep 1
screenshot profile_photos.png
tap $C/ShowMorePhotoButton
wait_visible $G/Row1/Photo$oldest 30
check_visible $G/Row0/Photo$newest
sleep 1
screenshot gallery.png" || fail "the profile did not show its photos"

# The owner deletes the newest (delete_photo, wire 63): it is gone from the back end and the profile.
curl -sf -c "$jar" -b "$jar" "${main}?op_code=63" --data-urlencode "data[photo_id]=$newest" |
  grep -q '"result":1' || fail "the photo could not be deleted"
[ "$(curl -s -o /dev/null -w '%{http_code}' "$url")" = "404" ] || fail "a deleted photo is still served"
run after "$DEMO_IN
$OPEN_PROFILE
wait_visible $C/PhotoContainer/Photo${ids[1]} 30
check_gone $C/PhotoContainer/Photo$newest" || fail "a deleted photo is still shown"
curl -sf "$admin/requests" | python3 -c '
import json, sys
ups = [r for r in json.load(sys.stdin) if r["op"] == "upload_photo"]
assert len(ups) == 5 and all(r["result"] == 1 for r in ups), ups
f = ups[0]["files"][0]
assert (f["field"], f["file_name"], f["content_type"]) == \
    ("photo", "user_photo", "image/jpeg"), f
' || fail "the uploads did not reach the back end as file parts"
for shot in profile_photos gallery; do is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"; done
echo "photos: ok"

#!/usr/bin/env bash
# The app uploads a picture file given by path: the cropper frames it, the square goes to the
# back end as the JPEG file part "photo" (named "user_photo", image/jpeg) and the profile shows
# one more tile, and the photo wall shows both. A file that is no picture is refused on screen with nothing sent.
# Usage: photo_upload.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

admin="${main%/backend/}/admin"
C=UI/Pages/UserAccountPage/Scroll/Content/UserData
P=UI/Popups/UploadPhotoPopup/Body
jar="$work/cookies"
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=640x360 -frames:v 1 "$work/picture.png" || fail "no picture made"
ffmpeg -loglevel error -y -f lavfi -i testsrc=size=64x64 -frames:v 1 "$work/first.jpg" || fail "no picture made"
printf '#!/bin/sh\necho hi\n' >"$work/not_a_picture.png"

# One photo exists before (login wire 2, upload_photo wire 58): the app's upload is the second.
curl -sf -c "$jar" -b "$jar" "${main}?op_code=2" --data-urlencode "data[phone]=%2B79990000001" \
  --data-urlencode "data[email]=" --data-urlencode "data[password]=e52d98c459819a11775936d8dfbb7929" \
  --data-urlencode "data[os]=1" | grep -q '"result":1' || fail "the demo user could not sign in"
first=$(curl -sf -c "$jar" -b "$jar" "${main}?op_code=58" -F "data[title]=" \
  -F "photo=@$work/first.jpg;filename=user_photo;type=image/jpeg" |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["response"]["photo_id"])')

run upload "$DEMO_IN
tap UI/TopPanel/Content/MenuBtn
tap \"UI/SideMenu/Panel/Items/Личный кабинет\"
wait_visible $C/PhotoContainer/Photo$first 30
sleep 1
drag $C/Counters 0 -700 20
sleep 1
tap $C/AddPhotoBtn
wait_visible $P/Pick/PathField
check_gone $P/Message
type $P/Pick/PathField \"$work/not_a_picture.png\"
tap $P/Pick/OpenBtn
wait_visible $P/Message
screenshot refused.png
tap $P/CloseBtn
wait_gone UI/Popups/UploadPhotoPopup
tap $C/AddPhotoBtn
check_gone $P/Message
type $P/Pick/PathField \"$work/picture.png\"
tap $P/Pick/OpenBtn
wait_gone $P/Message
drag $P/Frame 60 0 10
sleep 1
screenshot cropper.png
tap $P/DoneBtn
wait_gone UI/Popups/UploadPhotoPopup 30
wait_visible $C/PhotoContainer/Photo$((first + 1)) 30
check_visible $C/PhotoContainer/Photo$first
sleep 1
screenshot uploaded.png
tap $C/PhotoWallBtn
wait_visible UI/Pages/PhotoWallPage/Scroll/Content/Photos/Row0/Photo1 30
check_gone UI/Pages/PhotoWallPage/Scroll/Content/Photos/Row0/Photo2
sleep 1
screenshot wall.png" || fail "the app did not upload the picked picture or show it on the wall"

curl -sf "$admin/requests" | python3 -c '
import json, sys
reqs = json.load(sys.stdin)
assert any(r["op"] == "get_photo_wall" and r["result"] == 1 for r in reqs), "no wall request"
ups = [r for r in reqs if r["op"] == "upload_photo"]
assert len(ups) == 2 and all(r["result"] == 1 for r in ups), ups
f = ups[1]["files"][0]
assert (f["field"], f["file_name"], f["content_type"]) == ("photo", "user_photo", "image/jpeg"), f
' || fail "the upload did not reach the back end as the photo file part (or the refused file was sent)"
url=$(curl -sf -c "$jar" -b "$jar" "${main}?op_code=12" | python3 -c '
import json, sys
photos = json.load(sys.stdin)["response"]["photos"]
assert len(photos) == 2, photos
print(photos[0]["url"])')
curl -sf "$url" -o "$work/stored.jpg" || fail "the upload is not served back"
[ "$(head -c 3 "$work/stored.jpg" | od -An -tx1 | tr -d ' \n')" = "ffd8ff" ] || fail "the stored file is not a JPEG"
[ "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 "$work/stored.jpg")" = \
  "mjpeg,1024,1024" ] || fail "the stored photo is not the 1024 square"
for shot in refused cropper uploaded wall; do is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"; done
echo "photo_upload: ok"

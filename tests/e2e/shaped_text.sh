#!/usr/bin/env bash
# Text that is not plain Russian end to end: the phone number field keeps only the digits of what
# is typed into it, and a comment mixing Russian with Hebrew, Arabic and emoji sequences (skin
# tone, keycap, family, flag) is sent as typed and shown back; a very long comment scrolls in its
# box. Against a fresh local back end.
# Usage: shaped_text.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"
admin="${main%/backend/}/admin"

INFO=UI/Popups/InfoPopup/Body
C=UI/Pages/PlayInfoPage/Scroll/Content
W=UI/Popups/AddCommentPopup/Body
comment='Привет שלום мир, مرحبا بكم! 👍🏽 1️⃣ 👨‍👩‍👧 🇷🇺'
long=$(python3 -c 'print(("Длинный комментарий مرحبا " * 400)[:10000], end="")')

run shaped "$AGE_OK
type UI/Pages/LoginPage/phone/Number \"  999 000-00-01 \"
check_text UI/Pages/LoginPage/phone/Number 9990000001
tap UI/Pages/LoginPage/phone/NextBtn
wait_visible UI/Pages/LoginPage/password 30
type UI/Pages/LoginPage/password/Password secret1
tap UI/Pages/LoginPage/password/LoginBtn
wait_visible UI/Pages/MeinMenuPage 30
tap UI/Pages/MeinMenuPage/Scroll/Content/Catalogue/CategoryN_0/Row/Content/Play
wait_text $C/InfoTitle \"Смартфон нового поколения\" 30
tap $C/Actions/ShareRow/CommentsBtn
wait_visible $C/Comment16 30
tap $C/CommentsBlock/WriteBtn
wait_visible $W/Input
type $W/Input \"$comment\"
sleep 0.5
screenshot write.png
tap $W/Buttons/SendBtn
wait_gone UI/Popups/AddCommentPopup 30
wait_text $C/Comment26/Body/Text \"$comment\" 30
sleep 0.5
screenshot shown.png
tap $C/CommentsBlock/WriteBtn
wait_visible $W/Input
type $W/Input \"$long\"
sleep 0.5
screenshot long.png
tap $W/Buttons/CancelBtn
wait_gone UI/Popups/AddCommentPopup 30" --time-scale 4 || fail "the shaped text flow failed"

curl -sf "$admin/requests" >"$work/requests.json" || fail "no request list from the back end"
python3 - "$work/requests.json" "$comment" <<'PY' || fail "the back end did not get what was typed"
import json, sys
rs = json.load(open(sys.argv[1]))
def seen(op, **data):
    return [r for r in rs if r.get("op") == op and all(r.get("data", {}).get(k) == v for k, v in data.items())]
checks = [("login", {"phone": "+79990000001"}), ("add_comment", {"comment": sys.argv[2]})]
missing = [c for c in checks if not seen(c[0], **c[1])]
if missing:
    print("missing:", missing, [r.get("data") for r in rs if r.get("op") in ("login", "add_comment")])
    sys.exit(1)
PY
for shot in write shown long; do
  is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"
done
echo "shaped_text: ok"

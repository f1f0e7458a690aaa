#!/usr/bin/env bash
# Live streams end to end: two app instances in one live stream see each other's comments
# through the dev server's socket (on screen and in the socket's own record); the streams page's
# sections, an archived recording in the media popup, and a story group played through with its
# quiz answered, against a fresh local back end.
# Usage: streams.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

S=UI/Pages/StreamsPage/Scroll/Content
P=UI/Pages/StreamPage
B=$P/Body
T=UI/Pages/StoriesPage/Body
ZWNJ=$'\u200c'
first="Привет от первого \\\"зрителя\\\" \\\\ 🎉"
second="Второй здесь"

open_stream="wait_visible UI/Pages/MeinMenuPage/Scroll/Content/Catalogue/CategoryN_0 30
tap UI/TopPanel/Content/MenuBtn
tap UI/SideMenu/Panel/Items/Трансляции
wait_visible $S/Current/PlayBtn 30
wait_visible $S/Live/Tiles/Stream2 30
check_visible $S/Upcoming/Tiles/Stream3
check_visible $S/Archive/Tiles/Stream4
tap $S/Current/PlayBtn
wait_text $B/Info/Texts/Name \"Анна Ведущая\" 30"

# The first viewer waits for the second, writes, and then sees the second's answer.
run viewer1 "$DEMO_IN
$open_stream
screenshot streams_live.png
wait_text $B/Info/Texts/Status/Viewers 2 60
tap $B/Actions/WriteBtn
wait_visible $P/CommentSheet/Body/Input
type $P/CommentSheet/Body/Input \"$first\"
tap $P/CommentSheet/Body/Buttons/SendBtn
wait_gone $P/CommentSheet
wait_text $B/Feed/Content/Line1 \"Иван Петров (id:1)\\n$ZWNJ$first\" 30
wait_text $B/Feed/Content/Line2 \"Анна Смирнова (id:2)\\n$ZWNJ$second\" 60
sleep 1
screenshot stream_viewer1.png
dump" --time-scale 2 &
one=$!

run viewer2 "${DEMO_IN//9990000001/9990000002}
wait_text UI/Popups/InfoPopup/Body/Title \"Поздравляем!\" 30
tap UI/Popups/InfoPopup/Body/Buttons/MainBtn
wait_gone UI/Popups/InfoPopup 30
$open_stream
wait_text $B/Feed/Content/Line1 \"Иван Петров (id:1)\\n$ZWNJ$first\" 60
tap $B/Actions/WriteBtn
type $P/CommentSheet/Body/Input \"$second\"
tap $P/CommentSheet/Body/Buttons/SendBtn
wait_text $B/Feed/Content/Line2 \"Анна Смирнова (id:2)\\n$ZWNJ$second\" 30
screenshot stream_viewer2.png
sleep 3" --time-scale 2 || { wait $one || true; fail "the second viewer's script failed"; }
wait $one || fail "the first viewer's script failed"

# The socket itself saw both join stream 1 and both comments, in order, under the right users.
ws=$(sed -n 's|.*\[WS\] live comments on ws://\(127.0.0.1:[0-9]*\)/comments.*|\1|p' "$work/dev.out" | head -n1)
[ -n "$ws" ] || fail "the dev server named no comment socket"
curl -fsS "http://$ws/admin/comments?stream_id=1" >"$work/comments.json" || fail "no comment record"
python3 - "$work/comments.json" "$first" "$second" <<'PY' || fail "the socket's record is wrong"
import json, sys
log = json.load(open(sys.argv[1]))
first = sys.argv[2].replace('\\"', '"').replace('\\\\', '\\')
assert sorted(log["joins"]) == ["1", "2"], log["joins"]
got = [(c["user_id"], c["comment"]) for c in log["comments"]]
assert got == [("1", first), ("2", sys.argv[3])], got
PY
admin="${main%/backend/}/admin"
curl -fsS "$admin/requests" >"$work/requests.json" || fail "no request list"
python3 - "$work/requests.json" <<'PY' || fail "the back end did not see both stream requests"
import json, sys
reqs = json.load(open(sys.argv[1]))
ops = [r.get("op") for r in reqs]
assert ops.count("get_live_stream") >= 2, ops
assert ops.count("get_live_streams") >= 2, ops
PY

# Nothing tappable on the stream page overlaps another or lies under the bottom menu.
geometry "$work/viewer1.log" --under UI/Pages/StreamPage || fail "the stream page's controls overlap"

# An archived recording opens in the media popup; a story group plays with its quiz answered.
run archive "$DEMO_IN
wait_visible UI/Pages/MeinMenuPage/Scroll/Content/Catalogue/CategoryN_0 30
tap UI/TopPanel/Content/MenuBtn
tap UI/SideMenu/Panel/Items/Трансляции
wait_visible $S/Archive/Tiles/Stream4 30
sleep 1
dump
drag UI/Pages/StreamsPage/Scroll 0 -600 10
tap $S/Archive/Tiles/Stream4
wait_visible UI/Popups/MediaPopup 30
sleep 1
screenshot archive.png
back
wait_gone UI/Popups/MediaPopup 10
tap UI/BottomMenu/Content/Item0
wait_visible UI/Pages/MeinMenuPage/Scroll/Content/Stories/Row/Story1 30
tap UI/Pages/MeinMenuPage/Scroll/Content/Stories/Row/Story1
wait_visible $T/Stories/Story1/Overlay/Quiz/Answers/LeftBtn 30
wait_text $T/Stories/Story1/Overlay/Quiz/Question \"Кто победит на этой неделе?\"
sleep 1
screenshot story_quiz.png
dump
type $T/Stories/Story1/Overlay/Quiz/Custom/Input \"Конечно, \\\"я\\\"\"
tap $T/Stories/Story1/Overlay/Quiz/Custom/SendBtn
wait_visible $T/Stories/Story1/Overlay/Quiz/Succeed 30
tap $T/Stories/Story1/Media/NextZone
wait_visible $T/Stories/Story2/Overlay/ButtonBlock/LinkBtn 30
tap $T/Stories/Story2/Media/NextZone
wait_visible $T/Stories/Story3 30
tap $T/Stories/Story3/Media/NextZone
wait_visible $T/Stories/Story4/Overlay/Quiz/Answers/RightBtn 30
check_text $T/Stories/Story4/Overlay/Quiz/Answers/RightBtn Нет
tap $T/Stories/Story4/Overlay/Quiz/Answers/RightBtn
wait_visible $T/Stories/Story4/Overlay/Quiz/Succeed 30
tap $T/Stories/Story4/Media/NextZone
tap $T/Stories/Story5/Media/NextZone
wait_visible $T/Stories/Story6 30
tap $T/Stories/Story6/Media/NextZone
wait_visible UI/Pages/MeinMenuPage 30" --time-scale 2 || fail "the archive and stories script failed"
geometry "$work/archive.log" --under UI/Pages/StreamsPage || fail "the streams page's controls overlap"
geometry "$work/archive.log" --under UI/Pages/StoriesPage || fail "the story page's controls overlap"

curl -fsS "$admin/requests" >"$work/requests2.json" || fail "no request list"
python3 - "$work/requests2.json" <<'PY' || fail "the back end did not get the quiz answers"
import json, sys
reqs = json.load(open(sys.argv[1]))
ops = [r.get("op") for r in reqs]
assert "get_archive_stream" in ops, ops
groups = [r for r in reqs if r.get("op") == "get_stories_from_group"]
assert len(groups) >= 2, "the next group did not open"
answers = [r for r in reqs if r.get("op") == "stories_quiz_answer"]
assert len(answers) == 2, answers
PY
echo "streams e2e passed"

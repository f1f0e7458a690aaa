#!/usr/bin/env bash
# The network inspector and the HTTP Archive end to end: the app starts with the inspector open
# and an archive file; a guest signs in, signs out, demo user 1 signs in with a password, opens a
# play and registers while the back end's main address refuses the registration once, so the
# client fails over. The inspector (opened again by five taps on the title) lists the fail-over
# as two linked rows, shows the reply and copies the curl line; the archive validates against
# the HAR 1.2 schema, matches what the back end recorded (its request list, as HAR too) one for one,
# and holds no secret.
# Usage: netmonitor.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

har_check="$(cd "$(dirname "$0")/../har" && pwd)"
[ -d "$har_check/node_modules/har-schema" ] || fail "the HAR schema check is not installed (run scripts/setup)"
admin="${main%/backend/}/admin"
C=UI/Pages/MeinMenuPage/Scroll/Content/Catalogue
P=UI/Pages/PlayInfoPage/Scroll/Content
INFO=UI/Popups/InfoPopup/Body
MEDIA=UI/Popups/MediaPopup
I=Inspector/Body
L=$I/List/Content
D=Inspector/Details

curl -sf "$admin/fault?op=register_to_play&kind=http500&where=main&count=1" >/dev/null || fail "no fault set"

run inspect "wait_visible $I 30
check_text $I/Top/Header/Title \"Сеть\"
wait_text $L/Row0/Op \"№1 init_connection\" 30
tap $I/Top/Header/CloseBtn
wait_gone Inspector
$GUEST_IN
tap UI/TopPanel/Content/MenuBtn
tap UI/SideMenu/Panel/Items/Выйти
$DEMO_IN
wait_visible $C/CategoryN_0/Title 30
sleep 1
tap $C/CategoryN_0/Row/Content/Play
wait_text $P/InfoTitle \"Смартфон нового поколения\" 30
tap $P/Actions/RegisterBtn
wait_visible $MEDIA/CloseBtn 30
sleep 4
tap $MEDIA/CloseBtn
wait_text $INFO/Title \"Отлично!\" 30
tap $INFO/Buttons/MainBtn
tap UI/TopPanel/Content/Title/Taps
tap UI/TopPanel/Content/Title/Taps
tap UI/TopPanel/Content/Title/Taps
tap UI/TopPanel/Content/Title/Taps
tap UI/TopPanel/Content/Title/Taps
wait_visible $I 10
type $I/Top/Filters/OpFilter register_to_play
wait_text $L/Row1/Status \"HTTP 500\" 10
check_text $L/Row0/Status \"200\"
check_gone $L/Row2
dump
tap $L/Row0
wait_visible $D 10
check_text $D/Scroll/Content/Host \"Адрес: резервный\"
tap $D/Buttons/CopyCurlBtn
wait_text $D/Notice \"Команда curl скопирована в буфер обмена\" 10
screenshot details.png
dump
tap $D/Buttons/BackBtn
tap $I/Top/Header/HarBtn
wait_text $I/Top/Notice \"HAR сохранён: $work/run.har\" 10
screenshot inspector.png" --inspector --inspector-tap --har "$work/run.har" || fail "the inspector run failed"
grep -q 'script: passed, ' "$work/inspect.log" || fail "no pass line"
is_canvas_png "$work/shots/inspector.png" || fail "inspector.png is not a canvas PNG"

# What the screen showed: the fail-over row names the main address's transfer it repeats.
failed_id=$(sed -n 's/^dump: *Op Label "№\([0-9]*\) register_to_play".*/\1/p' "$work/inspect.log" | sed -n 2p)
[ -n "$failed_id" ] || fail "no register_to_play rows in the dump"
grep -q "dump: *Link Label \"Резервный адрес после №$failed_id\"" "$work/inspect.log" ||
  fail "the fail-over row does not name transfer $failed_id"
grep -q "dump: *Reply Label \"{" "$work/inspect.log" || fail "no reply in the details"
grep -q "dump: *Curl Label \"curl --data-urlencode" "$work/inspect.log" || fail "no curl line in the details"

node "$har_check/validate.js" "$work/run.har" || fail "the HAR does not validate"
# The back end's side as an archive (its request list in HAR form), to lay beside the client's.
curl -sf "$admin/requests?format=har" >"$work/server.har" || fail "no archive from the back end"
node "$har_check/validate.js" "$work/server.har" || fail "the back end's HAR does not validate"
# The guest ids the back end saw: the client must not have kept one in the archive.
guest_id=$(python3 -c '
import sqlite3, sys
rows = sqlite3.connect(sys.argv[1]).execute("SELECT guest_key FROM users WHERE guest_key IS NOT NULL")
print(",".join(r[0] for r in rows if r[0]))' "$work/dev/devserver.db")
[ -n "$guest_id" ] || fail "the back end knows no guest"
python3 - "$work/run.har" "$work/server.har" "$failed_id" "$guest_id" <<'EOF' || fail "the HAR does not match the run"
import json, sys
har = json.load(open(sys.argv[1]))
served = [e["_lumora"] for e in json.load(open(sys.argv[2]))["log"]["entries"]]
failed_id, guest_ids = int(sys.argv[3]), sys.argv[4].split(",")
entries = har["log"]["entries"]
assert har["log"]["creator"]["name"] == "Lumora", har["log"]["creator"]
ext = [e["_lumora"] for e in entries]
assert [x["id"] for x in ext] == sorted(x["id"] for x in ext), "entries out of order"
# Every back-end transfer that reached the back end, one for one and in the same order. The back
# end lists a request when it has answered it, so two that overlapped may come in either order;
# one that ended before the next began must come first.
from datetime import datetime
def ms(e):
    return datetime.strptime(e["startedDateTime"], "%Y-%m-%dT%H:%M:%S.%fZ").timestamp() * 1000
reached = [(e, x) for e, x in zip(entries, ext) if x["kind"] == "request" and x["outcome"] in ("reply", "http_error")]
# silent_logout travels as logout (wire 9): the back end knows it by that name.
sent = [("logout" if x["op"] == "silent_logout" else x["op"], x["host"]) for e, x in reached]
# A transfer the client cancelled (a sign-out abandons what the ending session had in flight)
# may still have reached the back end: when the back end has one more of it than the client
# got answered, drop the back end's entry nearest to it in time.
from collections import Counter
server_entries = json.load(open(sys.argv[2]))["log"]["entries"]
extra = Counter((r["op"], r["role"]) for r in served) - Counter(sent)
for e, x in zip(entries, ext):
    if x["kind"] != "request" or x["outcome"] != "cancelled":
        continue
    key = ("logout" if x["op"] == "silent_logout" else x["op"], x["host"])
    if extra[key] <= 0:
        continue
    extra[key] -= 1
    near = [i for i, r in enumerate(served) if (r["op"], r["role"]) == key]
    i = min(near, key=lambda i: abs(ms(server_entries[i]) - ms(e)))
    del served[i], server_entries[i]
seen = [(r["op"], r["role"]) for r in served]
assert sorted(sent) == sorted(seen), f"client {sent}\nback end {seen}"
count, position = {}, []
for key in sent:  # the k-th (op, host) of the client is the k-th of the back end
    k = count[key] = count.get(key, 0) + 1
    position.append([i for i, s in enumerate(seen) if s == key][k - 1])
for a in range(len(reached)):
    end_a = ms(reached[a][0]) + reached[a][0]["time"]
    for b in range(a + 1, len(reached)):
        if ms(reached[b][0]) > end_a + 2:
            assert position[a] < position[b], f"{sent[a]} then {sent[b]}, the back end saw the reverse"
assert any(x["kind"] == "picture" for x in ext), "no picture downloads"
# The fail-over: main answered 500, the backup took the same request.
by_id = {x["id"]: (e, x) for e, x in zip(entries, ext)}
first, fx = by_id[failed_id]
assert fx["op"] == "register_to_play" and fx["host"] == "main" and first["response"]["status"] == 500, fx
over = [x for x in ext if x["failoverOf"] == failed_id]
assert len(over) == 1 and over[0]["host"] == "backup" and over[0]["op"] == "register_to_play", over
assert fx["opCode"] == over[0]["opCode"] and isinstance(fx["opCode"], int)
# Both sides agree on the wire numbers and on the failed transfer's status.
served_codes = [(r["op"], r["opCode"]) for r in served]
assert sorted(served_codes) == sorted((op, x["opCode"]) for (op, _), (e, x) in zip(sent, reached)), "wire numbers differ"
assert [r["role"] for r in served if r.get("fault")] == ["main"], served
login = [e for e, x in zip(entries, ext) if x.get("op") == "login" and e["request"]["method"] == "POST"]
assert login, "no sign-in in the archive"
text = json.dumps(har, ensure_ascii=False)
for secret in ["secret1"] + guest_ids:
    assert secret not in text, f"a secret is in the archive: {secret[:3]}…"
for e in entries:
    for p in e["request"].get("postData", {}).get("params", []):
        key = p["name"][5:-1] if p["name"].startswith("data[") else p["name"]
        if key in ("password", "new_password", "code", "token", "guest_id"):
            assert p["value"] == "***", p
print("har: ok", len(entries), "entries,", len(sent), "back-end requests")
EOF

# A killed run leaves a complete archive too: the file is rewritten as the run goes.
printf '%s\n' "$AGE_OK" >"$work/kill.txt"
"$app" --main-url "$main" --backup-url "$backup" --data-dir "$work/kill-data" --log "$work/kill.log" --headless \
  --script "$work/kill.txt" --har "$work/kill.har" 2>/dev/null &
victim=$!
for _ in $(seq 100); do
  grep -q 'Request:op_code=get_countries' "$work/kill.log" 2>/dev/null && break
  sleep 0.1
done
# Killed once the archive on disk holds the first requests (it is rewritten at most once a second;
# a loaded machine may take longer than that), so the kill lands on a run that is writing.
for _ in $(seq 200); do
  grep -q '"init_connection"' "$work/kill.har" 2>/dev/null && break
  sleep 0.1
done
sleep 0.5
kill -9 "$victim" 2>/dev/null || true
wait "$victim" 2>/dev/null || true
node "$har_check/validate.js" "$work/kill.har" || fail "the killed run's HAR does not validate"
python3 -c '
import json, sys
ops = [e["_lumora"].get("op") for e in json.load(open(sys.argv[1]))["log"]["entries"]]
assert "init_connection" in ops, ops' "$work/kill.har" || fail "the killed run's HAR lacks its first requests"
echo "netmonitor: ok"

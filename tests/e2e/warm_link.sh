#!/usr/bin/env bash
# A link opened while the app runs: a second start with the same data directory hands the play
# link to the running app and exits at once; the running app opens that play and its team popup
# holds the link's team code. The back end sees the play asked for.
# Usage: warm_link.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/play_steps.bash"

admin="${main%/backend/}/admin"
link="https://lumora.local/p/Wm7?feature=play&channel=14&stage=%D0%9E%D1%80%D0%BB%D1%8B2026"

# The first app waits on the home page (its screenshot tells this script so) until the play opens.
run first "$DEMO_IN
wait_visible $C/CategoryN_0/Title 30
sleep 1
screenshot home.png
wait_text $P/InfoTitle \"Набор косметики\" 60
sleep 1
tap $P/Actions/RegisterBtn
wait_visible $TEAM/Input 30
wait_text $TEAM/Input \"Орлы2026\" 10
screenshot warm.png" --time-scale 4 &
first=$!
# A failing check leaves no app behind.
die() {
  kill "$first" 2>/dev/null || true
  fail "$@"
}
for _ in $(seq 600); do
  [ -s "$work/shots/home.png" ] && break
  kill -0 $first 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/shots/home.png" ] || die "the first app did not reach the home page"
[ -S "$work/first-data/links.sock" ] || die "the running app has no link socket"
[ "$(stat -c %a "$work/first-data/links.sock")" = "600" ] || die "the link socket is not owner-only"

# A malformed hand-over is dropped unanswered; the app goes on.
python3 - "$work/first-data/links.sock" <<'PY' || die "a malformed hand-over was answered"
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(10)
s.connect(sys.argv[1])
s.sendall(b"open-link a\nrm -rf x\n")
s.shutdown(socket.SHUT_WR)
sys.exit(1 if s.recv(16) else 0)
PY

rc=0
timeout 30 "$app" --main-url "$main" --backup-url "$backup" --data-dir "$work/first-data" \
  --log "$work/second.log" --headless --open-link "$link" 2>/dev/null || rc=$?
[ "$rc" = 0 ] || die "the second start exited with $rc"
grep -q "the link went to the running app" "$work/second.log" || die "the second start opened the link itself"

rc=0
wait $first || rc=$?
[ "$rc" = 0 ] || die "the running app did not show the play with its team code ($rc)"
curl -sf "$admin/requests" | python3 -c '
import json, sys
ids = [str((r.get("data") or {}).get("id")) for r in json.load(sys.stdin) if r.get("op") == "get_play_info"]
sys.exit(0 if "14" in ids else 1)' || die "get_play_info for play 14 did not reach the back end"
is_canvas_png "$work/shots/warm.png" || die "warm.png is not a canvas PNG"


# An invitation link handed over is stored: demo user 1 shares one, demo user 2's running app
# takes it, and the next start of that app reports it and the back end credits user 1.
db="$work/dev/devserver.db"
sql() { python3 -c 'import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
for row in con.execute(sys.argv[2], sys.argv[3:]): print(*row)' "$db" "$@"; }
run inviter "$DEMO_IN
tap UI/TopPanel/Content/MenuBtn
tap \"UI/SideMenu/Panel/Items/Пригласить друга\"
wait_text $INFO/Text \"Ссылка скопирована в буфер обмена\" 10
sleep 2" --time-scale 4 || fail "sharing the invitation failed"
code=$(sql "SELECT code FROM invite_codes WHERE user_id = 1")
[ -n "$code" ] || fail "the back end holds no invitation code for user 1"

run invitee "${DEMO_IN//9990000001/9990000002}
wait_visible $C/CategoryN_0/Title 30
screenshot invitee.png
sleep 8" --time-scale 4 &
first=$!
for _ in $(seq 600); do
  [ -s "$work/shots/invitee.png" ] && break
  kill -0 $first 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/shots/invitee.png" ] || die "the invitee's app did not reach the home page"
rc=0
timeout 30 "$app" --main-url "$main" --backup-url "$backup" --data-dir "$work/invitee-data" \
  --log "$work/second-invite.log" --headless \
  --open-link "https://lumora.local/i/$code?feature=invite&channel=mobile&stage=2" 2>/dev/null || rc=$?
[ "$rc" = 0 ] || die "the second start with the invitation exited with $rc"
rc=0
wait $first || rc=$?
[ "$rc" = 0 ] || fail "the invitee's app failed ($rc)"
run again "wait_visible $C/CategoryN_0/Title 30
sleep 2" --time-scale 4 --data-dir "$work/invitee-data" || fail "the invitee's app did not start again"
[ "$(sql "SELECT inviter_id FROM invitations WHERE invitee_id = 2")" = "1" ] ||
  fail "the handed-over invitation did not reach the back end"
echo "warm_link: ok"

#!/usr/bin/env bash
# A stored English language against a fresh local back end: the screens' fixed labels that the
# text collection knows follow it, as do the texts built in code. Demo user 2 claims the daily reward the
# server holds and opens the earn page.
# Usage: language.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"
admin="${main%/backend/}/admin"

E=UI/Pages/ChargeOrEarnPage/Scroll/Content
INFO=UI/Popups/InfoPopup/Body
mkdir -p "$work/english-data"
python3 - "$work/english-data/prefs.sqlite" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID")
db.execute("INSERT OR REPLACE INTO prefs VALUES('language', 0, 'English')")
db.commit()
PY

run english "${DEMO_IN/9990000001/9990000002}
wait_text $INFO/Title \"Congratulations!\" 30
check_text $INFO/Buttons/MainBtn/Text \"Claim the reward!\"
check_text $INFO/Text \"You have received a daily reward of 20 coins.\"
tap $INFO/Buttons/MainBtn
wait_gone UI/Popups/InfoPopup
tap UI/BottomMenu/Content/Item2
wait_visible UI/Pages/ChargeOrEarnPage
wait_text $E/DailyReward \"Every day we give 20 coins\" 20
screenshot english.png
wait_gone UI/Popups/InfoPopup" --time-scale 4 || fail "expected the English script to pass"

claimed=$(curl -sf "$admin/requests" | python3 -c '
import json, sys
print(sum(1 for r in json.load(sys.stdin) if r.get("op") == "take_reward" and r.get("result") == 1))')
[ "$claimed" -eq 1 ] || fail "expected the daily reward claimed once at the back end, saw $claimed"
is_canvas_png "$work/shots/english.png" || fail "english.png is not a canvas PNG"
echo "language: ok"

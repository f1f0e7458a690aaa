#!/usr/bin/env bash
# The earn page's small widget keeps its local limit in the running app: with 20 adverts shown
# in the last two hours it refuses the next one; once two hours have passed since the count
# last changed it starts the count again and the advert is credited by the local back end.
# Usage: earn_limit.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"
admin="${main%/backend/}/admin"

E=UI/Pages/ChargeOrEarnPage/Scroll/Content
INFO=UI/Popups/InfoPopup/Body
# Stores the widget's count and the time it last changed (seconds ago) for a run.
seed() {
  mkdir -p "$work/$1-data"
  python3 - "$work/$1-data/prefs.sqlite" "$2" <<'PY'
import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID")
db.execute("INSERT OR REPLACE INTO prefs VALUES('earn_coins_amount', 1, 20)")
db.execute("INSERT OR REPLACE INTO prefs VALUES('last_ad_time', 0, ?)", (str(int(time.time()) - int(sys.argv[2])),))
db.commit()
PY
}
count() {  # the widget's stored count after a run
  python3 -c '
import sqlite3, sys
print(sqlite3.connect(sys.argv[1]).execute("SELECT value FROM prefs WHERE key = ?", ("earn_coins_amount",)).fetchone()[0])' \
    "$work/$1-data/prefs.sqlite"
}
open_page="$GUEST_IN"'
tap UI/BottomMenu/Content/Item2
wait_visible UI/Pages/ChargeOrEarnPage
wait_text '$E'/Balance "Баланс: 100 монет" 20
wait_visible '$E'/MoreAds/WatchBtn'

seed limited 600
run limited "$open_page
tap $E/MoreAds/WatchBtn
wait_text $INFO/Title \"Реклама недоступна\" 20
check_text $INFO/Text \"Попробуйте позже.\"
screenshot limited.png
tap $INFO/Buttons/MainBtn
check_gone UI/AdvertOverlay" --time-scale 4 || fail "expected the limited script to pass"
[ "$(count limited)" = 20 ] || fail "a refused advert changed the count"

seed reset 10800
run reset "$open_page
tap $E/MoreAds/WatchBtn
wait_visible UI/AdvertOverlay 20
wait_text UI/AdvertOverlay/Countdown \"Награда получена\" 30
tap UI/AdvertOverlay/CloseBtn
wait_text $INFO/Text \"Вам начислено 5 монет.\" 20
check_visible $INFO/Picture
tap $INFO/Buttons/MainBtn
wait_text $E/Balance \"Баланс: 105 монет\" 10
wait_visible $E/MoreAds/Timer 10
screenshot reset.png" --time-scale 4 || fail "expected the reset script to pass"
[ "$(count reset)" = 1 ] || fail "the count did not start again at 1"
rewards=$(curl -sf "$admin/requests" | python3 -c '
import json, sys
print(sum(1 for r in json.load(sys.stdin) if r.get("op") == "take_reward_for_ad" and r.get("result") == 1))')
[ "$rewards" -eq 1 ] || fail "expected one credited advert at the back end, saw $rewards"
for shot in limited reset; do
  is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"
done
echo "earn_limit: ok"

#!/usr/bin/env bash
# Requests end whatever the back end does: a reply that is not JSON, a server that never
# answers, and an HTTP 500 each end in the retry, the backup or a popup that says what happened,
# never in a screen that waits for good.
# Usage: outage.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

admin="${main%/backend/}/admin"
fault() { curl -sf "$admin/fault?$1" >/dev/null || fail "cannot set the fault $1"; }
reset() { curl -sf "$admin/clear" >/dev/null && curl -sf "$admin/clear_requests" >/dev/null || fail "cannot reset"; }
# Prints "role op outcome" for each request the back end received.
received() {
  curl -sf "$admin/requests" | python3 -c '
import json, sys
for r in json.load(sys.stdin):
    print(r["role"], r["op"], r.get("outcome", ""))'
}

# 1. The start-up check answered with a web page on main and backup: a failed attempt, so the
# quiet retry a second later gets through, and the app goes on to the age question.
reset
fault "op=init_connection&kind=notjson&count=2&where=both"
run notjson "$AGE_OK" --time-scale 4 || fail "a reply that is not JSON stopped the start"
received >"$work/notjson.seen"
[ "$(grep -c '^main init_connection fault notjson$' "$work/notjson.seen")" -eq 1 ] || fail "main was not tried first"
[ "$(grep -c '^backup init_connection fault notjson$' "$work/notjson.seen")" -eq 1 ] || fail "no fail-over"
grep -q '^main init_connection ok$' "$work/notjson.seen" || fail "no retry after the broken replies"

# 2. Main accepts the start-up check and never answers: the request's time limit ends it and
# the backup answers.
reset
fault "op=init_connection&kind=delay&value=60000&count=1&where=main"
run hang 'wait_visible UI/Popups/AgePopup 30' --request-timeout 2 || fail "a server that never answers held the start"
received >"$work/hang.seen"
grep -q '^backup init_connection ok$' "$work/hang.seen" || fail "the backup was not asked after the time limit"
grep -q '^main init_connection ok$' "$work/hang.seen" && fail "main answered although it was held"

# 3. The catalogue fails with HTTP 500 everywhere: after the quiet retries the popup names a
# server error (not the connection), and its button loads the page once the server is well.
reset
fault "op=home_page&kind=http500&count=12&where=both"
run http500 "$GUEST_IN"'
wait_text UI/Popups/InfoPopup/Body/Title "Ошибка сервера" 60
screenshot server_error.png
check_text UI/Popups/InfoPopup/Body/Buttons/MainBtn "Попробовать снова"
tap UI/Popups/InfoPopup/Body/Buttons/MainBtn
wait_gone UI/Popups/InfoPopup 30
wait_visible UI/Pages/MeinMenuPage/Scroll/Content/Catalogue/CategoryN_0/Title 30
check_text UI/Pages/MeinMenuPage/Scroll/Content/Catalogue/CategoryN_0/Title "Электроника"' --time-scale 4 ||
  fail "the server error did not end in its popup and a working retry"
received >"$work/http500.seen"
[ "$(grep -c '^[a-z]* home_page fault http500$' "$work/http500.seen")" -eq 12 ] || fail "not six attempts on each host"
grep -q '^main home_page ok$' "$work/http500.seen" || fail "the popup's button did not load the page"
grep -q 'Ошибка подключения' "$work/http500.log" && fail "an HTTP 500 was reported as a connection problem"
is_canvas_png "$work/shots/server_error.png" || fail "server_error.png is not a canvas PNG"
# 4. An error code the app has no text for: the popup says so and offers the request again.
reset
fault "op=home_page&kind=error&value=99&count=1&where=both"
run unexplained "$GUEST_IN"'
wait_text UI/Popups/InfoPopup/Body/Text "Сервер не смог выполнить запрос (код ошибки 99). Попробуйте ещё раз" 30
screenshot unexplained.png
tap UI/Popups/InfoPopup/Body/Buttons/MainBtn
wait_visible UI/Pages/MeinMenuPage/Scroll/Content/Catalogue/CategoryN_0/Title 30' --time-scale 4 ||
  fail "an unexplained error did not end in a message with a retry"
received >"$work/unexplained.seen"
grep -q '^main home_page fault error 99$' "$work/unexplained.seen" || fail "the error was not served"
grep -q '^main home_page ok$' "$work/unexplained.seen" || fail "the retry did not reach the back end"
# 5. The back end is gone while the play page loads its play and the configuration (which the
# start-up asks for too): each request tries main, then the backup, on its own; one popup covers
# all of them, and once the back end is back one tap loads the page. The faults last until the
# popup is up, so how many rounds each request ran before it does not depend on timing.
reset
fault "op=get_play_info&kind=close&where=both"
fault "op=get_config&kind=close&where=both"
C=UI/Pages/MeinMenuPage/Scroll/Content/Catalogue
printf '%s\n' "$GUEST_IN"'
wait_visible '$C'/CategoryN_0/Title 30
tap '$C'/CategoryN_0/Row/Content/Play
wait_text UI/Popups/InfoPopup/Body/Title "Ошибка подключения" 90
screenshot together_popup.png
sleep 3
tap UI/Popups/InfoPopup/Body/Buttons/MainBtn
wait_gone UI/Popups/InfoPopup 30
wait_text UI/Pages/PlayInfoPage/Scroll/Content/InfoTitle "Смартфон нового поколения" 30
sleep 2
check_gone UI/Popups/InfoPopup' >"$work/together.txt"
timeout 150 "$app" --main-url "$main" --backup-url "$backup" --data-dir "$work/together-data" \
  --log "$work/together.log" --headless --script "$work/together.txt" --screenshot-dir "$work/shots" \
  --time-scale 4 2>/dev/null &
together=$!
for _ in $(seq 900); do
  [ -f "$work/shots/together_popup.png" ] && break
  kill -0 $together 2>/dev/null || break
  sleep 0.1
done
curl -sf "$admin/clear" >/dev/null || fail "cannot clear the faults"
wait $together || fail "the outage did not end in one popup whose tap loads the page"
received >"$work/together.seen"
hosts=$(grep " get_play_info fault close$" "$work/together.seen" | cut -d' ' -f1 | tr '\n' ' ')
[ -n "$hosts" ] || fail "get_play_info never met the outage"
# A round still running when the back end came back ends on the backup.
[ "$(printf '%s' "$hosts" | sed 's/main backup //g; s/^main $//')" = "" ] ||
  fail "get_play_info did not go main then backup each time: $hosts"
grep -qE "^(main|backup) get_play_info ok$" "$work/together.seen" || fail "get_play_info was not sent again"
grep -q "^main get_config ok$" "$work/together.seen" || fail "the popup's button did not send get_config again"
echo "outage: ok"

# Shared by the end-to-end scripts: a fresh dev server on free ports and a headless app runner.
# Sets $work, $main, $backup; run NAME SCRIPT-TEXT [FLAGS...] leaves $work/NAME.log.
set -euo pipefail
work=$(mktemp -d)
# LUMORA_E2E_KEEP=1 keeps the logs and screenshots (the folder is printed at exit).
trap 'kill $dev 2>/dev/null || true; wait $dev 2>/dev/null || true
      if [ -n "${LUMORA_E2E_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
"$devserver" --port 0 --backup-port 0 --data-dir "$work/dev" >"$work/dev.out" 2>&1 &
dev=$!
for _ in $(seq 100); do
  main=$(sed -n 's/^lumora-devserver main //p' "$work/dev.out" | head -n1)
  backup=$(sed -n 's/^lumora-devserver backup //p' "$work/dev.out" | head -n1)
  [ -n "$main" ] && [ -n "$backup" ] && break
  sleep 0.1
done
[ -n "$main" ] || { echo "dev server did not start"; cat "$work/dev.out"; exit 1; }

run() {
  local name="$1" text="$2"
  shift 2
  printf '%s\n' "$text" >"$work/$name.txt"
  timeout 120 "$app" --main-url "$main" --backup-url "$backup" --data-dir "$work/$name-data" \
    --log "$work/$name.log" --headless --script "$work/$name.txt" --screenshot-dir "$work/shots" "$@" 2>/dev/null
}
fail() {
  echo "$(basename "$0"): $*"
  for f in "$work"/*.log; do echo "== $f"; grep -v '^dump:' "$f" | tail -60; done
  exit 1
}
is_canvas_png() {  # the file is a 720x1280 PNG
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] &&
    [ "$(od -An -tu1 -j16 -N8 "$1" | tr -s ' ' | sed 's/^ //')" = "0 0 2 208 0 0 5 0" ]
}

# Script snippets for the start of a run. A new user first answers the age question (1 January
# of the newest year offered), then lands on the sign-in page.
AGE_OK='wait_visible UI/Popups/AgePopup 30
tap UI/Popups/AgePopup/Body/DayBtn
tap UI/Popups/AgePopup/DayPanel/Roller/Content/1
tap UI/Popups/AgePopup/DayPanel/DoneBtn
tap UI/Popups/AgePopup/Body/MonthBtn
tap UI/Popups/AgePopup/MonthPanel/Roller/Content/1
tap UI/Popups/AgePopup/MonthPanel/DoneBtn
tap UI/Popups/AgePopup/Body/YearBtn
tap UI/Popups/AgePopup/YearPanel/DoneBtn
tap UI/Popups/AgePopup/Body/ConfirmBtn
wait_text UI/Popups/InfoPopup/Body/Title "Спасибо"
tap UI/Popups/InfoPopup/Body/Buttons/MainBtn
wait_gone UI/Popups/AgePopup
wait_visible UI/Pages/LoginPage/phone 30'
# ...then enters as a guest,
GUEST_IN="$AGE_OK
tap UI/Pages/LoginPage/phone/GuestBtn
wait_visible UI/Pages/MeinMenuPage 30"
# ...or as demo user 1 with phone and password.
DEMO_IN="$AGE_OK
type UI/Pages/LoginPage/phone/Number 9990000001
tap UI/Pages/LoginPage/phone/NextBtn
wait_visible UI/Pages/LoginPage/password 30
type UI/Pages/LoginPage/password/Password secret1
tap UI/Pages/LoginPage/password/LoginBtn
wait_visible UI/Pages/MeinMenuPage 30"
# geometry LOG [--under PATH-PREFIX] [--known FILE]: every dump of the run passes the node
# geometry check (tests/e2e/geometry.py); each fault is printed.
geometry() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/geometry.py" "$@"
}

#!/usr/bin/env bash
# The wheel of fortune against a fresh local back end: a new guest is granted a spin, the mini
# wheel appears on the home page, the wheel loads its sectors, spins and comes to rest on the
# prize the server chose; the spin is spent. A locked spin shows the locked look and stays shut.
# Usage: wheel.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

INFO=UI/Popups/InfoPopup/Body
W=UI/Popups/WheelOfFortunePopup
MINI=UI/Pages/MeinMenuPage/MiniWheel
start="$GUEST_IN"'
wait_visible '$MINI'/WheelUnlocked 20
check_gone '$MINI'/WheelLocked'
spin="wait_text $W/Body/Title \"Колесо фортуны\" 20
sleep 1
screenshot wheel.png
tap $W/Body/SpinBtn
wait_gone $MINI
sleep 4
screenshot spinning.png
wait_text $INFO/Title \"Ура!\" 30
screenshot result.png
tap $INFO/Buttons/MainBtn
wait_gone $W
check_gone $MINI
screenshot after.png"

# The spin's prize, as the server sent it and as the wheel showed it when it stopped.
check_landing() {
  local log="$1" sent landed
  sent=$(sed -n 's/.*Answer spin_wheel: .*"prize_id":"\([^"]*\)".*/\1/p' "$log" | head -n1)
  landed=$(sed -n 's/.*\[LOG\]\[WHEEL\] stopped at .* on sector [0-9]* (prize \(.*\))$/\1/p' "$log" | head -n1)
  [ -n "$sent" ] || fail "no spin reply with a prize in $log"
  [ "$sent" = "$landed" ] || fail "the server chose prize $sent, the wheel stopped on prize '$landed'"
  grep -q 'Request:op_code=get_wheel; data=\[wheel_id\]' "$log" || fail "the wheel was not loaded"
  [ "$(grep -c 'Request:op_code=spin_wheel' "$log")" = 1 ] || fail "not exactly one spin was sent"
}

run tap "$start
screenshot home.png
tap $MINI/WheelUnlocked
$spin" --time-scale 4 || fail "expected the mini wheel script to pass"
check_landing "$work/tap.log"
for shot in home wheel spinning result after; do
  is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"
done

# The demo account without personal data holds a locked spin: the locked look explains itself
# and the wheel does not open.
age="$AGE_OK"
run locked "$age
type UI/Pages/LoginPage/phone/Number 9990000003
tap UI/Pages/LoginPage/phone/NextBtn
wait_visible UI/Pages/LoginPage/password 30
type UI/Pages/LoginPage/password/Password secret1
tap UI/Pages/LoginPage/password/LoginBtn
wait_gone UI/Pages/LoginPage/password 30
sleep 1
tap UI/BottomMenu/Content/Item0
wait_visible UI/Pages/MeinMenuPage 30
wait_visible $MINI/WheelLocked 20
check_gone $MINI/WheelUnlocked
tap $MINI/WheelLocked
wait_visible $MINI/About
sleep 1
check_gone $W
screenshot locked.png" --time-scale 4 || fail "expected the locked wheel script to pass"
grep -q 'Request:op_code=get_wheel' "$work/locked.log" && fail "the locked wheel was loaded"
is_canvas_png "$work/shots/locked.png" || fail "locked.png is not a canvas PNG"
echo "wheel: ok"

#!/usr/bin/env bash
# Winners end to end: the winners page loads the demo winners and pages on a pull past its end;
# the demo user, who won a play, signs in with phone and password and orders the delivery of
# the prize from the winners page, against a fresh local back end.
# Usage: winners.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

INFO=UI/Popups/InfoPopup/Body
W=UI/Pages/WinnersPage
D=UI/Pages/DeliveryPage/Scroll/Content

signin="$DEMO_IN"

# The demo data holds 151 winners, newest first, in pages of 50 lines; pulling the list up past
# its last line moves on to the next page (the first to hold Line50 and on).
run winners "$signin
wait_visible UI/Pages/MeinMenuPage/Scroll/Content/Catalogue/CategoryN_0 30
tap UI/TopPanel/Content/MenuBtn
tap UI/SideMenu/Panel/Items/Победители
wait_visible $W/Scroll/Content/Line0 30
check_text $W/Scroll/Content/Line0/Name \"Смирнова Анна <color=\\\"grey\\\">(г. Москва)</color>\"
check_visible $W/Scroll/Content/Line2
check_gone $W/Scroll/Content/Line6
check_visible $W/MyWins/Row/Win5
sleep 2
screenshot winners.png
drag $W/Scroll 0 -2400 30
wait_visible $W/Scroll/Content/Line12
check_gone $W/Scroll/Content/Line0
drag $W/Scroll 0 -5000 30
drag $W/Scroll 0 -5000 30
sleep 3
wait_visible $W/Scroll/Content/Line49
drag $W/Scroll 0 -600 20
sleep 2
drag $W/Scroll 0 -300 20
sleep 2
wait_visible $W/Scroll/Content/Line52 10
check_gone $W/Scroll/Content/Line0
screenshot winners_page2.png
tap $W/MyWins/Row/Win5/DeliveryBtn
wait_visible $D/Order/OrderBtn
type $D/City Казань
type $D/Str Ленина
type $D/Building 5
tap $D/Order/OrderBtn
wait_text $INFO/Text \"Не все поля заполнены\"
tap $INFO/Buttons/MainBtn
type $D/Zip 420000
check_text $D/City Казань
screenshot delivery.png
tap $D/Order/OrderBtn
wait_text $INFO/Title \"Заявка принята\" 30
check_text $INFO/Text \"Спасибо, с Вами свяжется менеджер\"
tap $INFO/Buttons/MainBtn
wait_visible UI/Pages/MeinMenuPage 30" --time-scale 4 || fail "the winners and delivery script failed"

log="$work/winners.log"
grep -q 'Request:op_code=get_winners' "$log" || fail "no get_winners request"
[ "$(grep -c 'Request:op_code=order_delivery' "$log")" -eq 1 ] || fail "expected one order (the zip-less one is refused in the app)"
grep -q 'Request:op_code=order_delivery; data=\[play_id, self_delivery, city, street, building, corp, flat, zip_code\]' "$log" ||
  fail "the order did not carry the form's keys"
for shot in winners winners_page2 delivery; do
  is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"
done
if grep -v "^script: " "$log" | grep -n -- "secret1"; then fail "the password was logged"; fi
echo "winners.sh: passed"

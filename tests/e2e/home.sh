#!/usr/bin/env bash
# The home page end to end: a guest opens the app, sees the catalogue with its pictures and
# story groups, scrolls it with a drag, then drags it back down past its top, which loads it again.
# Usage: home.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

H=UI/Pages/MeinMenuPage
C=$H/Scroll/Content/Catalogue
run home ''"$AGE_OK"'
tap UI/Pages/LoginPage/phone/GuestBtn
wait_visible '$C'/CategoryN_0/Row/Content/Play/Pic 30
check_text '$C'/CategoryN_0/Title "Электроника"
check_text '$C'/CategoryN_0/Row/Content/Play/Title "Смартфон нового поколения"
wait_visible '$H'/Scroll/Content/Stories/Row/Story1/Pic 30
check_gone '$C'/CategoryN_3/Title
sleep 1
wait_gone '$C'/CategoryN_0/Row/Content/Play/Pic/Spinner 60
wait_gone '$H'/Scroll/Content/Stories/Row/Story1/Pic/Spinner 60
screenshot home.png
# Category 3 whole inside the list: its panel lies 1484 to 1932 px down. The second, short drag
# stops the fling of the first at once, so where the list stops depends on the distances (and a
# frame or two of fling), not on how long the frames took.
drag '$H'/Scroll 0 -1650 60
drag '$H'/Scroll 0 -20 30
sleep 2
wait_visible '$C'/CategoryN_3/Title
check_text '$C'/CategoryN_3/Title "Красота и здоровье"
wait_visible '$C'/CategoryN_3/Row/Content/Play/Pic 30
sleep 1
wait_gone '$C'/CategoryN_3/Row/Content/Play/Pic/Spinner 60
screenshot scrolled.png
drag '$H'/Scroll 0 3500 30
wait_visible '$C'/CategoryN_0/Row/Content/Play/Pic 30
sleep 1
wait_gone '$C'/CategoryN_0/Row/Content/Play/Pic/Spinner 60
screenshot reloaded.png' --time-scale 2 || fail "expected the home script to pass"
grep -q 'script: passed' "$work/home.log" || fail "no pass line"
n=$(grep -c 'Request:op_code=home_page' "$work/home.log" || true)
[ "$n" -eq 2 ] || fail "expected the pull to load the page again (home_page sent $n times)"
grep -q 'banners found 1' "$work/home.log" || fail "no banners line"
for shot in home scrolled reloaded; do is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"; done
echo "home: ok"

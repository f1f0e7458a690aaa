#!/usr/bin/env bash
# The store end to end against a fresh local back end: the demo user buys a service and pays;
# buys two physical goods by post, refuses the payment, then pays; a cart kept over restarts
# stays until the paid popup is closed. A headless run has no browser, so this script plays the
# user's browser: it opens the payment page the app was given and presses a button there.
# Usage: store.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

admin="${main%backend/}admin"
INFO=UI/Popups/InfoPopup/Body
WV=UI/Popups/WebView
S=UI/Pages/DiscountsPage/Scroll/Content
P=UI/Pages/ProductPagePage/Scroll/Content
C=UI/Pages/CartFavPage/Scroll/Content

# run_in NAME DATA SCRIPT [FLAGS...]: like run, with a data folder that later runs share.
run_in() {
  local name="$1" data="$2" text="$3"
  shift 3
  printf '%s\n' "$text" >"$work/$name.txt"
  timeout 150 "$app" --main-url "$main" --backup-url "$backup" --data-dir "$work/$data" \
    --log "$work/$name.log" --headless --script "$work/$name.txt" --screenshot-dir "$work/shots" "$@" 2>/dev/null
}

# browser LOG N ACTION: once the app's log names its Nth payment page, open it and press
# "pay" or "fail" there, following the redirect as a browser does.
browser() {
  local log="$1" n="$2" action="$3" url=""
  for _ in $(seq 600); do
    url=$(sed -n 's/.*\[LOG\]\[ORDER\] pay_url: //p' "$log" 2>/dev/null | sed -n "${n}p")
    [ -n "$url" ] && break
    sleep 0.1
  done
  [ -n "$url" ] || return 1
  curl -sf "$url" | grep -q 'Оплатить' || return 1
  curl -sfL "${url%%\?*}/$action?${url#*\?}" >/dev/null
}

requests() { curl -sf "$admin/requests"; }
# py EXPR: evaluates a Python expression over `r`, the requests that arrived after mark.
since=0
py() { requests | python3 -c "import json,sys; r=[x for x in json.load(sys.stdin) if x['seq'] > $since]; print($1)"; }
mark() { since=$(py 'max([x["seq"] for x in r] or ['"$since"'])'); }


TO_STORE="tap UI/TopPanel/Content/MenuBtn
tap UI/SideMenu/Panel/Items/Магазин"

# 1. A service, with the option that adds 100 rubles, paid at once.
run_in service user1 "$DEMO_IN
$TO_STORE
wait_visible $S/List/Item_1 30
check_text $S/List/Item_1/Price \"30 монет\n299 руб.\"
sleep 1
screenshot store.png
drag UI/Pages/DiscountsPage/Scroll 0 -500 20
tap $S/List/Item_2
wait_text $P/Title \"Премиум на год\"
check_text $P/Price/Rub \"2490 руб.\"
tap $P/Params/Param0
tap \"UI/SubMenu/Sheet/Buttons/В подарок\"
wait_text $P/Price/Rub \"2590 руб.\"
screenshot product.png
tap $P/AddBtn
wait_text $INFO/Title Готово
tap $INFO/Buttons/MainBtn
wait_visible $C/Cart/List/Line0 30
check_text $C/Cart/List/BuyBtn/Sum \"Сумма: \n2590 руб.\n250 монет\"
check_text $C/Cart/List/BuyBtn/Btn \"Перейти к оплате\"
check_gone $C/Cart/List/Line0/Amount
screenshot cart_service.png
tap $C/Cart/List/BuyBtn/Btn
wait_visible $C/Order/OrderBtn
check_visible $C/Order/Service
check_gone $C/Order/Goods
tap $C/Order/OrderBtn
wait_visible $WV 30
screenshot webview.png
wait_text $INFO/Title \"Услуга \\\"Премиум на год\\\" подключена\" 60
check_text $INFO/Text \"Спасибо за покупку!\"
check_gone $WV
tap $INFO/Buttons/MainBtn
wait_visible UI/Pages/DiscountsPage 30
check_gone $S/Nav/CartBtn/Marker" --time-scale 4 &
app_pid=$!
browser "$work/service.log" 1 pay || fail "the service's payment page was not reached"
wait $app_pid || fail "the service purchase script failed"

checkouts=$(py '[x for x in r if x.get("op") == "checkout_store_cart" and x.get("result") == 1]')
[ "$(py 'sum(1 for x in r if x.get("op") == "checkout_store_cart")')" = 1 ] || fail "expected one checkout: $checkouts"
[ "$(py '[x for x in r if x.get("op") == "checkout_store_cart"][0]["data"]["goods_js"]')" = \
  '{"goods":[{"id":"2","amount":1,"price_id":"2","options":["202"]}]}' ] || fail "goods_js of the service: $checkouts"
[ "$(py '[x for x in r if x.get("op") == "checkout_store_cart"][0]["data"].get("self_delivery")')" = 1 ] ||
  fail "a service is not delivered: $checkouts"
[ "$(py '"city" in [x for x in r if x.get("op") == "checkout_store_cart"][0]["data"]')" = False ] ||
  fail "a service order carried an address"
[ "$(py '[f["field"] for f in [x for x in r if x.get("op") == "checkout_store_cart"][0]["files"]]')" = "['goods']" ] ||
  fail "no goods file part"
[ "$(py 'sum(1 for x in r if x.get("outcome") == "paid")')" = 1 ] || fail "the payment did not reach the back end"
[ "$(py 'sum(1 for x in r if x.get("op") == "get_order_status" and x.get("result") == 1)')" -ge 1 ] ||
  fail "the app never asked for the order's status"
grep -q '\[LOG\]\[WEBVIEW\] page loaded .*/success.html' "$work/service.log" || fail "the success page was not seen"

# 2. Two physical goods by post: the payment is refused first, then made.
mark
run_in goods user1 "wait_visible UI/Pages/MeinMenuPage 30
$TO_STORE
wait_visible $S/List/Item_1 30
drag UI/Pages/DiscountsPage/Scroll 0 -1600 20
tap $S/Goods/List/Item_11
wait_text $P/Title \"Футболка Lumora\"
check_text $P/Price/Rub \"1200 руб.\"
check_visible $P/Tiers
drag UI/Pages/ProductPagePage/Scroll 0 -700 20
tap $P/AddBtn
wait_text $INFO/Title Готово
tap $INFO/Buttons/SecondBtn
wait_visible $S/List/Item_1
sleep 1
drag UI/Pages/DiscountsPage/Scroll 0 -1600 20
sleep 1
drag UI/Pages/DiscountsPage/Scroll 0 -300 20
sleep 1
screenshot store_goods.png
dump
tap $S/Goods/List/Item_12
wait_text $P/Title \"Кружка Lumora\"
drag UI/Pages/ProductPagePage/Scroll 0 -700 20
tap $P/Fav
dump
tap $P/AddBtn
wait_text $INFO/Title Готово
tap $INFO/Buttons/MainBtn
wait_visible $C/Cart/List/Line1 30
check_text $C/Cart/List/Line0/Head/Texts/Title \"Футболка Lumora\"
screenshot cart_goods.png
dump
drag UI/Pages/CartFavPage/Scroll 0 -1200 20
wait_text $C/Cart/List/BuyBtn/Sum \"Сумма: \n1700 руб.\n170 монет\"
check_text $C/Cart/List/BuyBtn/Btn \"Перейти к оплате и доставке\"
tap $C/Cart/List/BuyBtn/Btn
wait_visible $C/Order/Goods/Address/City
check_gone $C/Order/Service
type $C/Order/Goods/Address/City Казань
type $C/Order/Goods/Address/Str Ленина
type $C/Order/Goods/Address/Building 5
drag UI/Pages/CartFavPage/Scroll 0 -800 20
sleep 1
tap $C/Order/OrderBtn
wait_text $INFO/Text \"Не все поля заполнены\"
tap $INFO/Buttons/MainBtn
type $C/Order/Goods/Address/Apart 12
type $C/Order/Goods/Address/Zip 420000
screenshot order.png
dump
tap $C/Order/OrderBtn
wait_visible $WV 30
wait_text $INFO/Title \"Заказ не оплачен\" 60
check_text $INFO/Text \"Попробуйте оформить Ваш заказ еще раз\"
tap $INFO/Buttons/MainBtn
check_text $C/Order/Goods/Address/City Казань
tap $C/Order/OrderBtn
wait_visible $WV 30
wait_text $INFO/Title \"Заказ принят\" 60
check_text $INFO/Text \"Спасибо, с Вами свяжется менеджер\"
tap $INFO/Buttons/MainBtn
wait_visible UI/Pages/DiscountsPage 30
tap $S/Nav/FavBtn
wait_visible $C/Fav/List/Item_12 30
check_gone $C/Fav/List/Item_11" --time-scale 4 &
app_pid=$!
browser "$work/goods.log" 1 fail || fail "the first payment page of the goods was not reached"
browser "$work/goods.log" 2 pay || fail "the second payment page of the goods was not reached"
wait $app_pid || fail "the goods purchase script failed"
geometry "$work/goods.log" || fail "tappable controls overlap or reach under the bottom menu"

goods_js='{"goods":[{"id":"11","amount":1,"price_id":"11","options":["301","311"]},{"id":"12","amount":1,"price_id":"21","options":["41"]}]}'
[ "$(py 'sum(1 for x in r if x.get("op") == "checkout_store_cart" and x.get("result") == 1)')" = 2 ] ||
  fail "expected two checkouts (the zip-less one is refused in the app)"
for k in 0 1; do
  [ "$(py "[x for x in r if x.get('op') == 'checkout_store_cart'][$k]['data']['goods_js']")" = "$goods_js" ] ||
    fail "goods_js of checkout $k"
  [ "$(py "[(d['self_delivery'], d['city'], d['street'], d['building'], d['corp'], d['flat'], d['zip_code']) for d in [x['data'] for x in r if x.get('op') == 'checkout_store_cart']][$k]")" = \
    "('0', 'Казань', 'Ленина', '5', '', '12', '420000')" ] || fail "the address of checkout $k was not sent"
done
# The refused payment is followed by exactly one status request before the second checkout.
[ "$(py '[x.get("op") for x in r if x.get("op") in ("checkout_store_cart", "get_order_status")][:3]')" = \
  "['checkout_store_cart', 'get_order_status', 'checkout_store_cart']" ] || fail "the refused payment's status requests"
[ "$(py 'sum(1 for x in r if x.get("outcome") == "payment refused")')" = 1 ] || fail "the refusal did not reach the back end"

# 3. The cart over restarts: kept until the paid popup is closed.
run_in keep1 user3 "$DEMO_IN
$TO_STORE
wait_visible $S/List/Item_1 30
drag UI/Pages/DiscountsPage/Scroll 0 -2400 20
drag UI/Pages/DiscountsPage/Scroll 0 -1200 20
tap $S/Goods/List/Item_13
wait_text $P/Title \"Рюкзак городской\"
drag UI/Pages/ProductPagePage/Scroll 0 -700 20
tap $P/AddBtn
wait_text $INFO/Title Готово
tap $INFO/Buttons/SecondBtn" --time-scale 4 || fail "could not fill the cart"
mark
run_in keep2 user3 "wait_visible UI/Pages/MeinMenuPage 30
$TO_STORE
wait_visible $S/Nav/CartBtn/Marker 30
tap $S/Nav/CartBtn
wait_text $C/Cart/List/Line0/Head/Texts/Title \"Рюкзак городской\" 30
tap $C/Cart/List/BuyBtn/Btn
tap $C/Order/Goods/ByPost
check_gone $C/Order/Goods/Address
tap $C/Order/OrderBtn
wait_text $INFO/Title \"Заказ принят\" 60" --time-scale 4 &
app_pid=$!
browser "$work/keep2.log" 1 pay || fail "the kept cart's payment page was not reached"
wait $app_pid || fail "the paid order of the kept cart failed"
[ "$(py '[(x["data"]["self_delivery"], "city" in x["data"]) for x in r if x.get("op") == "checkout_store_cart"]')" = \
  "[('1', False)]" ] || fail "a pickup order carried an address or was not one"
run_in keep3 user3 "wait_visible UI/Pages/MeinMenuPage 30
$TO_STORE
tap $S/Nav/CartBtn
wait_text $C/Cart/List/Line0/Head/Texts/Title \"Рюкзак городской\" 30
tap $C/Cart/List/Line0/Amount/PlusBtn
wait_text $C/Cart/List/Line0/Amount/Value 2
tap $C/Cart/List/Line0/RemoveBtn
wait_visible $C/Cart/Empty/StoreBtn
check_gone $C/Cart/List/Line0
screenshot cart_empty.png
tap $C/Cart/Empty/StoreBtn
wait_visible $S/List/Item_1 30
drag UI/Pages/DiscountsPage/Scroll 0 -3000 20
sleep 1
drag UI/Pages/DiscountsPage/Scroll 0 -3000 20
sleep 1
wait_text $S/RulesBtn \"Правила оплаты и возврата\"
tap $S/RulesBtn
wait_text $INFO/Text \"Ссылка открыта в браузере.\"
tap $INFO/Buttons/MainBtn
check_text $S/CredentialsBtn \"Реквизиты продавца\"" --time-scale 4 || fail "the cart did not survive the unclosed paid popup"
grep -q '\[LOG\]\[APP\] open URL http://127.0.0.1:[0-9]*/pay/rules.html' "$work/keep3.log" ||
  fail "the payment rules link was not opened"

for shot in store product cart_service webview cart_goods order cart_empty; do
  is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"
done
echo "store.sh: passed"

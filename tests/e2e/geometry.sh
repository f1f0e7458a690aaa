#!/usr/bin/env bash
# Node geometry of every page and popup: the side menu's entries, the bottom menu's pages, a play
# with its registration popups, comments, chats, the store with its cart, streams and stories, the
# account page with its editing, picker and settings sheet, sign-in and registration, the network
# inspector. Each is dumped and checked (geometry.py): no overlapping controls, nothing under the
# bottom menu or off the canvas, no cut text, popups around their content. Then the same pages again with very long demo texts
# (a second dev server started with --long-texts).
# Faults of screens being mended elsewhere are listed in geometry_known.txt.
# Usage: geometry.sh LUMORA DEVSERVER (LUMORA_GEOMETRY_RUNS="menus play" tours only those runs)
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/play_steps.bash"

known="$(dirname "$0")/geometry_known.txt"
MENU=UI/SideMenu/Panel/Items
BACK=UI/TopPanel/Content/BackBtn
SHEET=UI/SubMenu/Sheet/Buttons
# Lets the page settle (its slide-in, its first reply), then dumps it.
look="sleep 1.5
dump"
# side ENTRY PAGE: the side menu's entry opens PAGE, which is dumped; the home page follows.
side() {
  printf 'wait_visible UI/TopPanel/Content/MenuBtn 20\ntap UI/TopPanel/Content/MenuBtn\n'
  printf 'wait_visible "%s/%s" 10\ntap "%s/%s"\nwait_visible UI/Pages/%s 30\n%s\n' "$MENU" "$1" "$MENU" "$1" "$2" "$look"
  printf 'tap UI/BottomMenu/Content/Item0\nwait_visible UI/Pages/MeinMenuPage 30\n'
}

menus="$DEMO_IN
wait_visible $C/CategoryN_0/Title 30
$look
tap UI/TopPanel/Content/MenuBtn
wait_visible \"$MENU/Личный кабинет\" 10
$look
back
wait_gone \"$MENU/Личный кабинет\" 10
$(side Победители WinnersPage)
$(side Новости NewsPage)
$(side Сообщения MessagesPage)
$(side Магазин DiscountsPage)
$(side Трансляции StreamsPage)
$(side Поддержка SupportPage)
$(side 'О приложении' AboutPage)
$(side Подписки ProfilePage)
$(side Партнёры PartnersPage)
$(side 'Бонусная карта' BonusCardPage)
$(side 'Личный кабинет' UserAccountPage)
tap UI/TopPanel/Content/MenuBtn
tap \"$MENU/Пригласить друга\"
wait_visible UI/Popups/InfoPopup 30
$look
tap $INFO/Buttons/MainBtn
wait_gone UI/Popups/InfoPopup 10
tap UI/BottomMenu/Content/Item1
wait_visible UI/Pages/MyPlaysPage 30
$look
tap UI/BottomMenu/Content/Item2
wait_visible UI/Pages/ChargeOrEarnPage 30
$look
tap UI/BottomMenu/Content/Item3
wait_visible UI/Pages/ChatListPage 30
$look
tap UI/BottomMenu/Content/Item0
wait_visible UI/TopPanel/Content/MenuBtn 20
tap UI/TopPanel/Content/MenuBtn
tap $MENU/Выйти
wait_visible UI/Pages/LoginPage/phone 30
$look"

# The first play of the first panel (its title is a long one on the long-text server).
play="$DEMO_IN
wait_visible $C/CategoryN_0/Title 30
sleep 1
tap $C/CategoryN_0/Row/Content/Play
wait_visible $P/InfoTitle 30
$look
tap $P/Actions/RegisterBtn
wait_visible $MEDIA/CloseBtn 30
$look
sleep 3
tap $MEDIA/CloseBtn
wait_text $INFO/Title \"Отлично!\" 30
$look
tap $INFO/Buttons/MainBtn
wait_gone UI/Popups/InfoPopup 10
drag UI/Pages/PlayInfoPage/Scroll 0 -300 20
sleep 1
tap $P/Actions/ShareRow/CommentsBtn
wait_visible $P/CommentsBlock/WriteBtn 30
$look
tap $P/CommentsBlock/WriteBtn
wait_visible UI/Popups/AddCommentPopup/Body/Input 10
$look
tap UI/Popups/AddCommentPopup/Body/Buttons/CancelBtn
wait_gone UI/Popups/AddCommentPopup 10
tap $P/Comment16/Body/Head/OptionsBtn
wait_visible $SHEET/Ответить 10
$look
back
wait_gone $SHEET/Ответить 10"

paid="$DEMO_IN
$(open_play 1 "Выходные в Санкт-Петербурге")
tap $P/Actions/RegisterBtn
wait_text $INFO/Title \"Важная информация\" 30
$look"

S=UI/Pages/DiscountsPage/Scroll/Content
PP=UI/Pages/ProductPagePage/Scroll/Content
CART=UI/Pages/CartFavPage/Scroll/Content
store="$DEMO_IN
tap UI/TopPanel/Content/MenuBtn
tap $MENU/Магазин
wait_visible $S/List/Item_1 30
$look
drag UI/Pages/DiscountsPage/Scroll 0 -1600 20
$look
drag UI/Pages/DiscountsPage/Scroll 0 3000 20
sleep 1
drag UI/Pages/DiscountsPage/Scroll 0 -500 20
sleep 1
tap $S/List/Item_2
wait_visible $PP/Title 30
$look
tap $PP/Params/Param0
wait_visible UI/SubMenu/Sheet 10
$look
back
wait_gone UI/SubMenu/Sheet 10
drag UI/Pages/ProductPagePage/Scroll 0 -700 20
$look
tap $PP/AddBtn
wait_text $INFO/Title Готово 30
$look
tap $INFO/Buttons/MainBtn
wait_visible $CART/Cart/List/Line0 30
$look
drag UI/Pages/CartFavPage/Scroll 0 -1200 20
$look
tap $CART/Cart/List/BuyBtn/Btn
wait_visible $CART/Order/OrderBtn 30
$look"

L=UI/Pages/ChatListPage/Scroll/Content/Lines
CHAT=UI/Pages/ChatPage
chats="$DEMO_IN
tap UI/BottomMenu/Content/Item3
wait_visible $L/Chat2 30
tap $L/Chat2
wait_visible $CHAT/SendBox/Input 30
$look
tap $CHAT/MenuBtn
wait_visible \"$SHEET/Перейти в профиль\" 10
$look
tap \"$SHEET/Перейти в профиль\"
wait_visible UI/Pages/ProfilePage/Scroll/Content/ProfileView/Head 30
$look"

# A message opens in the message popup; the support form's theme opens a picker.
messages="$DEMO_IN
tap UI/TopPanel/Content/MenuBtn
tap $MENU/Сообщения
wait_visible UI/Pages/MessagesPage/Scroll/Content/Items/Message5 30
sleep 1
tap UI/Pages/MessagesPage/Scroll/Content/Items/Message5
wait_visible UI/Popups/MessagePopup/Body/Buttons/CloseBtn 30
$look
tap UI/Popups/MessagePopup/Body/Buttons/CloseBtn
wait_gone UI/Popups/MessagePopup 10
tap UI/BottomMenu/Content/Item0
tap UI/TopPanel/Content/MenuBtn
tap $MENU/Поддержка
wait_visible UI/Pages/SupportPage/Scroll/Content/SupportForm/ThemeBtn 30
tap UI/Pages/SupportPage/Scroll/Content/SupportForm/ThemeBtn
$look"

ST=UI/Pages/StreamsPage/Scroll/Content
streams="$DEMO_IN
tap UI/TopPanel/Content/MenuBtn
tap $MENU/Трансляции
wait_visible $ST/Current/PlayBtn 30
tap $ST/Current/PlayBtn
wait_visible UI/Pages/StreamPage/Body/Actions/WriteBtn 30
$look
tap UI/Pages/StreamPage/Body/Actions/WriteBtn
wait_visible UI/Pages/StreamPage/CommentSheet/Body/Input 10
$look
back
tap UI/BottomMenu/Content/Item0
wait_visible UI/Pages/MeinMenuPage/Scroll/Content/Stories/Row/Story1 30
tap UI/Pages/MeinMenuPage/Scroll/Content/Stories/Row/Story1
wait_visible UI/Pages/StoriesPage/Body/Stories/Story1/Overlay/Quiz/Answers/LeftBtn 30
$look"

U=UI/Pages/UserAccountPage
UD=$U/Scroll/Content/UserData
account="$DEMO_IN
tap UI/TopPanel/Content/MenuBtn
tap \"$MENU/Личный кабинет\"
wait_visible $UD/TextFields/EditBtn 30
tap $UD/TextFields/EditBtn
wait_visible $UD/EditableText/Instagram 10
$look
tap $UD/EditableText/CityBtn
wait_visible $U/CityPanel/DoneBtn 10
$look
tap $U/CityPanel/DoneBtn
wait_gone $U/CityPanel/DoneBtn 10
sleep 1
drag $UD/EditableText/Gender 0 -600 20
$look
tap UI/BottomMenu/Content/Item0
tap UI/TopPanel/Content/MenuBtn
tap \"$MENU/Личный кабинет\"
wait_visible $UD/TextFields/EditBtn 30
sleep 1
drag $UD/Counters 0 -900 20
sleep 1
tap $UD/Buttons/OptionsBtn
wait_visible \"$SHEET/Удалить аккаунт\" 10
$look"

# The account page from top to bottom, for its long texts.
account_scroll="$DEMO_IN
tap UI/TopPanel/Content/MenuBtn
tap \"$MENU/Личный кабинет\"
wait_visible $UD/Head 30
$look
drag $U/Scroll 0 -700 20
$look
drag $U/Scroll 0 -700 20
$look
drag $U/Scroll 0 -700 20
$look"

A=UI/Pages/LoginPage
signup="$AGE_OK
$look
type $A/phone/Number 9161234567
tap $A/phone/NextBtn
wait_visible $A/register 30
$look"

age="wait_visible UI/Popups/AgePopup 30
$look
tap UI/Popups/AgePopup/Body/DayBtn
wait_visible UI/Popups/AgePopup/DayPanel/DoneBtn 10
$look"

anna="${DEMO_IN//9990000001/9990000002}
wait_text $INFO/Title \"Поздравляем!\" 30
$look"

inspector="wait_visible Inspector/Body 30
$look
wait_visible Inspector/Body/List/Content/Row0 30
tap Inspector/Body/List/Content/Row0
wait_visible Inspector/Details/Buttons/BackBtn 10
$look"

tour() {  # SUFFIX RUN...: each run against the current dev server; the logs are RUN-SUFFIX.log
  local s="$1" pids=() names=() n
  shift
  for n in ${LUMORA_GEOMETRY_RUNS:-$@}; do
    # Each dump gets a screenshot beside it, for looking at (LUMORA_E2E_KEEP keeps them).
    run "$n-$s" "$(printf '%s\n' "${!n}" | awk -v p="$n-$s" '{ print } $0 == "dump" { printf "screenshot %s-%02d.png\n", p, ++k }')" --time-scale 4 &
    pids+=($!)
    names+=("$n-$s")
    # Two at a time: the suite runs on two cores.
    if [ "${#pids[@]}" -ge 2 ]; then
      wait "${pids[0]}" || fail "the ${names[0]} run failed"
      pids=("${pids[@]:1}")
      names=("${names[@]:1}")
    fi
  done
  for i in "${!pids[@]}"; do wait "${pids[$i]}" || fail "the ${names[$i]} run failed"; done
}

tour plain menus play paid store chats messages streams account signup age anna
run "inspector-plain" "$inspector" --inspector --time-scale 4 || fail "the inspector run failed"

# The same screens with very long texts from a second dev server.
"$devserver" --port 0 --backup-port 0 --data-dir "$work/dev-long" --long-texts >"$work/dev-long.out" 2>&1 &
dev_long=$!
eval "lib_exit=$(trap -p EXIT | sed 's/^trap -- //; s/ EXIT$//')"
trap "kill \$dev_long 2>/dev/null || true; $lib_exit" EXIT
for _ in $(seq 100); do
  long_main=$(sed -n 's/^lumora-devserver main //p' "$work/dev-long.out" | head -n1)
  long_backup=$(sed -n 's/^lumora-devserver backup //p' "$work/dev-long.out" | head -n1)
  [ -n "$long_main" ] && [ -n "$long_backup" ] && break
  sleep 0.1
done
[ -n "$long_main" ] || fail "the long-text dev server did not start"
# The paid play is found by its place in the list, which longer texts move.
main="$long_main" backup="$long_backup" tour long menus play store chats messages streams account_scroll signup anna

bad=0
for log in "$work"/*.log; do
  out=$(geometry "$log" --known "$known") || {
    bad=1
    echo "== $(basename "$log")"
    printf '%s\n' "$out"
  }
done
[ "$bad" = 0 ] || fail "geometry faults (above); known ones belong in geometry_known.txt"
echo "geometry: ok"

#!/usr/bin/env bash
# Messaging end to end against a fresh local back end: demo user 1 goes from a chat to the
# partner's profile, writes a private message and sees it in the chat list; demo user 2 sees the
# badge, reads and answers; demo user 1, waiting on the home page, gets the badge within one poll
# (time-scaled), reads the answer and deletes the chat. The news badge counts unread news; the
# second user opens a news item.
# Usage: messaging.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

admin="${main%/backend/}/admin"
INFO=UI/Popups/InfoPopup/Body
L=UI/Pages/ChatListPage/Scroll/Content/Lines
CHAT=UI/Pages/ChatPage
P=UI/Pages/ProfilePage/Scroll/Content/ProfileView
MENU=UI/SubMenu/Sheet/Buttons
BADGE=UI/BottomMenu/Content/Item3/Badge
ANNA_IN="${DEMO_IN/9990000001/9990000002}"

run ivan "$DEMO_IN
wait_visible UI/Pages/MeinMenuPage/Scroll/Content/Catalogue/CategoryN_0 30
tap UI/BottomMenu/Content/Item3
wait_visible $L/Chat0 30
check_text $L/Chat0/Texts/Name \"Администрация\"
tap $L/Chat0
wait_text $CHAT/Title \"Администрация\" 30
tap $CHAT/MenuBtn
wait_visible \"$MENU/Удалить переписку\"
check_gone \"$MENU/Перейти в профиль\"
back
wait_gone \"$MENU/Удалить переписку\"
tap UI/BottomMenu/Content/Item3
wait_visible $L/Chat2 30
tap $L/Chat2
wait_text $CHAT/Title \"Анна Смирнова\" 30
sleep 1
screenshot chat.png
tap $CHAT/MenuBtn
tap \"$MENU/Перейти в профиль\"
wait_text $P/Head/Top/Names/Name \"Анна Смирнова\" 30
tap $P/Head/Subscription/WriteBtn
wait_text $CHAT/Title \"Анна Смирнова\" 30
type $CHAT/SendBox/Input \"Привет из e2e\"
tap $CHAT/SendBox/SendBtn
wait_text $CHAT/SendBox/Input \"\" 10
sleep 1
screenshot sent.png
tap UI/BottomMenu/Content/Item3
wait_text $L/Chat2/Texts/Message \"Привет из e2e\" 30
screenshot list.png" --time-scale 4 || fail "the first user's script failed"

# The first user waits on the home page with nothing unread.
run ivan2 "$DEMO_IN
wait_visible UI/Pages/MeinMenuPage/Scroll/Content/Catalogue/CategoryN_0 30
sleep 2
check_gone $BADGE
wait_text UI/TopPanel/Content/MenuBtn/Badge/Text 3 30
screenshot ready.png
wait_visible $BADGE 60
screenshot badge.png
tap UI/BottomMenu/Content/Item3
wait_text $L/Chat2/Texts/Message \"<b>Ответ Анны</b>\" 30
check_visible $L/Chat2/Side/Unread
tap $L/Chat2
wait_text $CHAT/Title \"Анна Смирнова\" 30
tap $CHAT/MenuBtn
tap \"$MENU/Удалить переписку\"
wait_visible $L/Chat0 30
wait_gone $L/Chat2 30
screenshot deleted.png" --time-scale 10 &
waiting=$!
for _ in $(seq 600); do
  [ -f "$work/shots/ready.png" ] && break
  kill -0 $waiting 2>/dev/null || break
  sleep 0.1
done
[ -f "$work/shots/ready.png" ] || { wait $waiting; fail "the first user did not reach the home page"; }

# The second user: the daily reward first, then the badge of the new message.
run anna "$ANNA_IN
wait_text $INFO/Title \"Поздравляем!\" 30
tap $INFO/Buttons/MainBtn
wait_visible $BADGE 30
tap UI/BottomMenu/Content/Item3
wait_text $L/Chat1/Texts/Message \"<b>Привет из e2e</b>\" 30
tap $L/Chat1
wait_text $CHAT/Title \"Иван Петров\" 30
type $CHAT/SendBox/Input \"Ответ Анны\"
tap $CHAT/SendBox/SendBtn
wait_text $CHAT/SendBox/Input \"\" 10
sleep 1
tap UI/BottomMenu/Content/Item0
wait_visible UI/TopPanel/Content/MenuBtn 30
tap UI/TopPanel/Content/MenuBtn
tap UI/SideMenu/Panel/Items/Новости
wait_visible UI/Pages/NewsPage/Scroll/Content/Items/Item 30
tap UI/Pages/NewsPage/Scroll/Content/Items/Item
wait_text $INFO/Text \"Итоги крупных розыгрышей мы подводим в прямом эфире. Присоединяйтесь и задавайте вопросы в чате трансляции.\" 30
screenshot news.png
tap $INFO/Buttons/MainBtn" --time-scale 4 || { kill $waiting 2>/dev/null; fail "the second user's script failed"; }

wait $waiting || fail "the first user did not get the answer within a poll"

curl -sf "$admin/requests" >"$work/requests.json" || fail "no request list from the back end"
python3 - "$work/requests.json" <<'PY' || fail "the back end did not see what the chats sent"
import json, sys
rs = json.load(open(sys.argv[1]))
def seen(op, **data):
    return [r for r in rs if r.get("op") == op and r.get("result") == 1 and
            all(r.get("data", {}).get(k) == v for k, v in data.items())]
checks = [("get_chats", {}), ("get_chat_messages2", {"user_id": "0", "start": "0", "count": "50"}),
          ("get_profile", {"user_id": "2"}),
          ("send_message", {"receiver_user_id": "2", "message": "Привет из e2e", "theme_id": ""}),
          ("get_chat_messages2", {"user_id": "2", "start": "0", "count": "10"}),
          ("send_message", {"receiver_user_id": "1", "message": "Ответ Анны"}),
          ("take_reward", {}), ("delete_chat", {"user_id": "2"}), ("get_news", {})]
missing = [c for c in checks if not seen(c[0], **c[1])]
if missing:
    print("missing:", missing)
    sys.exit(1)
PY
for shot in chat sent list ready badge deleted news; do
  is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"
done
grep -q 'secret1' "$work/ivan.log" "$work/anna.log" && fail "the password was logged"
echo "messaging: ok"

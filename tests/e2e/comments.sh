#!/usr/bin/env bash
# Comments end to end: a demo user opens a play's comments, writes a comment with an emoji,
# answers it, edits the answer and deletes the comment, against a fresh local back end. The back
# key closes the comment's actions sheet without leaving the play.
# Usage: comments.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

INFO=UI/Popups/InfoPopup/Body
C=UI/Pages/PlayInfoPage/Scroll/Content
W=UI/Popups/AddCommentPopup/Body
MENU=UI/SubMenu/Sheet/Buttons

signin="$DEMO_IN"

# The demo data: play 1 has twelve root comments, so ten are shown with a more button. The
# next comment written gets id 26.
run comments "$signin
tap UI/Pages/MeinMenuPage/Scroll/Content/Catalogue/CategoryN_0/Row/Content/Play
wait_text $C/InfoTitle \"Смартфон нового поколения\" 30
# The comments follow the play's details.
tap $C/Actions/ShareRow/CommentsBtn
wait_visible $C/Comment16 30
check_text $C/CommentsBlock/Text \"<b>Иван П.</b>, Ваш комментарий будет виден всем.\"
check_text $C/Comment16/Body/Head/Name \"Сергей Кузнецов\"
sleep 1
screenshot list.png
tap $C/CommentsBlock/WriteBtn
wait_visible $W/Input
tap $W/Buttons/SendBtn
wait_text $INFO/Text \"Не добавлен текст\"
tap $INFO/Buttons/MainBtn
type $W/Input \"Первый комментарий 🙂 с эмодзи\"
sleep 0.5
screenshot write.png
tap $W/Buttons/SendBtn
wait_gone UI/Popups/AddCommentPopup 30
wait_text $C/Comment26/Body/Text \"Первый комментарий 🙂 с эмодзи\" 30
tap $C/Comment26/Body/Head/OptionsBtn
wait_visible $MENU/Ответить
screenshot menu.png
# The back key closes the actions sheet and leaves the play page where it is.
back
wait_gone $MENU/Ответить
check_visible $C/Comment26
sleep 0.5
tap $C/Comment26/Body/Head/OptionsBtn
wait_visible $MENU/Ответить
tap $MENU/Ответить
wait_visible $W/Input
check_text $W/Title \"Оставьте комментарий\"
type $W/Input \"Это ответ\"
tap $W/Buttons/SendBtn
wait_gone UI/Popups/AddCommentPopup 30
wait_text $C/Comment27/Body/Text \"Это ответ\" 30
screenshot answered.png
tap $C/Comment27/Body/Head/OptionsBtn
wait_visible $MENU/Редактировать
tap $MENU/Редактировать
wait_text $W/Title \"Редактирование сообщения\"
check_text $W/Input \"Это ответ\"
type $W/Input \", исправленный\"
tap $W/Buttons/SendBtn
wait_gone UI/Popups/AddCommentPopup 30
wait_text $C/Comment27/Body/Text \"Это ответ, исправленный\" 30
tap $C/Comment26/Body/Head/OptionsBtn
wait_visible $MENU/Удалить
tap $MENU/Удалить
wait_text $INFO/Title \"Удаление комментария\"
screenshot confirm.png
tap $INFO/Buttons/MainBtn
wait_text $INFO/Text \"Сообщение удалено!\" 30
tap $INFO/Buttons/MainBtn
wait_gone $C/Comment26 30
wait_gone $C/Comment27 30
check_visible $C/Comment16
screenshot deleted.png" --time-scale 4 || fail "the comment flow failed"

grep -q 'Request:op_code=get_play_comments; data=\[play_id, offset, limit\]' "$work/comments.log" || fail "no fetch"
grep -q 'Request:op_code=add_comment; data=\[play_id, comment_id, comment, last_added_id\]' "$work/comments.log" ||
  fail "no add_comment"
grep -q 'Request:op_code=edit_comment; data=\[comment_id, comment, play_id\]' "$work/comments.log" || fail "no edit"
grep -q 'Request:op_code=delete_comment; data=\[play_id, comment_id\]' "$work/comments.log" || fail "no delete"
grep -q 'secret1' "$work/comments.log" && fail "the password was logged"
for shot in list write menu answered confirm deleted; do
  is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"
done
[ -n "${COMMENTS_SHOTS:-}" ] && cp "$work"/shots/*.png "$COMMENTS_SHOTS"/
echo "comments: ok"

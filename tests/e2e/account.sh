#!/usr/bin/env bash
# Sign-in end to end against a fresh local back end: a new phone registers through its SMS code
# and personal data, signs in again after a restart without being asked, a demo user recovers
# the password by SMS, and a demo user signs in with phone and password.
# Usage: account.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

admin="${main%/backend/}/admin"
sms_code() { curl -sf "$admin/sms?phone=$1" | sed -n 's/.*"code":"\([0-9]*\)".*/\1/p'; }
P=UI/Pages/LoginPage
INFO=UI/Popups/InfoPopup/Body

age='wait_visible UI/Popups/AgePopup 30
tap UI/Popups/AgePopup/Body/DayBtn
tap UI/Popups/AgePopup/DayPanel/Roller/Content/1
tap UI/Popups/AgePopup/DayPanel/DoneBtn
tap UI/Popups/AgePopup/Body/MonthBtn
tap UI/Popups/AgePopup/MonthPanel/Roller/Content/1
tap UI/Popups/AgePopup/MonthPanel/DoneBtn
tap UI/Popups/AgePopup/Body/YearBtn
tap UI/Popups/AgePopup/YearPanel/DoneBtn
check_text UI/Popups/AgePopup/Body/YearBtn 1990
screenshot age.png
tap UI/Popups/AgePopup/Body/ConfirmBtn
wait_text '$INFO'/Title "Спасибо"
tap '$INFO'/Buttons/MainBtn
wait_gone UI/Popups/AgePopup'

# 1. A new number: the input checks, registration, and the SMS step.
run register "$age
wait_visible $P/phone 30
screenshot phone.png
type $P/phone/Number 9161234567
tap $P/phone/NextBtn
wait_visible $P/register 30
check_text $P/register/Number 9161234567
type $P/register/Password pass1
tap $P/register/RegisterBtn
wait_text $INFO/Text \"Пароль меньше 6 символов\"
tap $INFO/Buttons/MainBtn
type $P/register/Password 2
tap $P/register/Password/ShowPasswordBtn
check_text $P/register/PasswordPlain pass12
tap $P/register/Password/ShowPasswordBtn
check_gone $P/register/PasswordPlain
screenshot register.png
tap $P/register/RegisterBtn
wait_visible $P/sms 30
type $P/sms/Code 123
tap $P/sms/ConfirmBtn
wait_text $INFO/Text \"Введите код из смс\"
tap $INFO/Buttons/MainBtn
screenshot sms.png" --time-scale 4 || fail "registration up to the SMS step failed"
grep -q 'Request:op_code=register; data=\[phone, country_id, password, os\]' "$work/register.log" ||
  fail "no register request"
[ "$(grep -c 'Request:op_code=register;' "$work/register.log")" -eq 1 ] || fail "the 5-character password was sent"
grep -q 'Request:op_code=confirm_registration' "$work/register.log" && fail "a 3-digit SMS code was sent"
code=$(sms_code 79161234567)
[ -n "$code" ] || fail "no SMS code for the new number"

# 2. The app was closed on the SMS step: the number, the password, the code, then personal data.
cp -r "$work/register-data" "$work/confirm-data"
run confirm "wait_visible $P/phone 30
type $P/phone/Number 9161234567
tap $P/phone/NextBtn
wait_visible $P/password 30
check_text $P/password/Phone +79161234567
screenshot password.png
type $P/password/Password pass12
tap $P/password/LoginBtn
wait_visible $P/sms 30
type $P/sms/Code $code
tap $P/sms/ConfirmBtn
wait_visible $P/userdata 30
tap $P/userdata/SaveBtn
wait_text $INFO/Title \"Упс...\"
tap $INFO/Buttons/MainBtn
type $P/userdata/Surname Иванова
type $P/userdata/Name Мария
tap $P/userdata/Date/DayBtn
tap $P/DayPanel/Roller/Content/2
tap $P/DayPanel/DoneBtn
tap $P/userdata/Date/MonthBtn
tap $P/MonthPanel/Roller/Content/2
tap $P/MonthPanel/DoneBtn
tap $P/userdata/Date/YearBtn
tap $P/YearPanel/DoneBtn
tap $P/userdata/CityBtn
wait_visible $P/CityPanel/Roller/Content/1
tap $P/CityPanel/Roller/Content/1
tap $P/CityPanel/DoneBtn
sleep 0.3
screenshot userdata.png
tap $P/userdata/SaveBtn
wait_visible UI/Pages/MeinMenuPage 30
wait_gone $P" --time-scale 4 || fail "SMS confirmation and personal data failed"
grep -q 'Request:op_code=set_user_data; data=\[first_name, surname, birthday, city_id\]' "$work/confirm.log" ||
  fail "no set_user_data request"

# 3. A restart with the same data: straight to the first page.
cp -r "$work/confirm-data" "$work/again-data"
run again "wait_visible UI/Pages/MeinMenuPage 30
check_gone $P
check_gone UI/Popups/AgePopup" --time-scale 4 || fail "the stored sign-in did not land on the first page"
grep -q 'Request:op_code=login; data=\[phone, email, password, os\]' "$work/again.log" || fail "no stored sign-in"

# 4. Recovery of a demo user's password: the code goes out, the app is closed, and the user
# comes back through "Забыли пароль?" on the phone step.
run forgot "$age
wait_visible $P/phone 30
type $P/phone/Number 9990000002
tap $P/phone/NextBtn
wait_visible $P/password 30
tap $P/password/ForgotBtn
wait_visible $P/recovery 30
check_text $P/recovery/Phone +79990000002
screenshot recovery.png" --time-scale 4 || fail "the recovery step did not open"
rcode=$(sms_code 79990000002)
[ -n "$rcode" ] || fail "no recovery code"
cp -r "$work/forgot-data" "$work/recover-data"
run recover "wait_visible $P/phone 30
tap $P/phone/ForgotBtn
wait_visible $P/recovery_phone 30
type $P/recovery_phone/Number 9990000002
screenshot recovery_phone.png
tap $P/recovery_phone/SendBtn
wait_visible $P/recovery 30
type $P/recovery/Code $rcode
type $P/recovery/Password newpass1
tap $P/recovery/NextBtn
wait_text $INFO/Title \"Смена пароля\" 30
check_text $INFO/Text \"Пароль успешно изменён\"
tap $INFO/Buttons/MainBtn
wait_visible UI/Pages/MeinMenuPage 30" --time-scale 4 || fail "password recovery failed"

# 5. Demo users sign in with phone and password: a wrong one first, then the right one.
run demo "$age
wait_visible $P/phone 30
type $P/phone/Number 9990000001
tap $P/phone/NextBtn
wait_visible $P/password 30
type $P/password/Password wrong11
tap $P/password/LoginBtn
wait_text $INFO/Text \"Неправильные логин/тел/пароль\" 30
tap $INFO/Buttons/MainBtn
check_visible $P/password
type $P/password/Password secret1
tap $P/password/LoginBtn
wait_visible UI/Pages/MeinMenuPage 30" --time-scale 4 || fail "demo sign-in failed"
run demo2 "$age
wait_visible $P/phone 30
type $P/phone/Number 9990000002
tap $P/phone/NextBtn
wait_visible $P/password 30
type $P/password/Password newpass1
tap $P/password/LoginBtn
wait_visible UI/Pages/MeinMenuPage 30" --time-scale 4 || fail "the recovered password does not sign in"

# No secret reached a log line, script lines included (the script echoing its own check of the
# plain view aside).
for secret in pass12 secret1 newpass1 wrong11 "data\[code\]=$code" "data\[code\]=$rcode"; do
  if grep -hv '^script: step [0-9]* (check_text [^ ]*/PasswordPlain pass12)' "$work"/*.log | grep -n -- "$secret"; then
    fail "a secret ($secret) was logged"
  fi
done
for shot in age phone register sms password userdata recovery recovery_phone; do
  is_canvas_png "$work/shots/$shot.png" || fail "$shot.png is not a canvas PNG"
done
[ -n "${ACCOUNT_SHOTS:-}" ] && cp "$work"/shots/*.png "$ACCOUNT_SHOTS"/
echo "account: ok"

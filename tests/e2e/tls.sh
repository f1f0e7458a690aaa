#!/usr/bin/env bash
# The app checks the back end's certificate: a loopback HTTPS server with a self-signed
# certificate made here is refused (a connection problem), and accepted once --ca-bundle names
# that certificate (the server then answers, with a page that is no reply of the back end).
# Usage: tls.sh LUMORA DEVSERVER
app="$1"
devserver="$2"
source "$(dirname "$0")/lib.sh"

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj "/CN=lumora test" \
  -addext "subjectAltName=IP:127.0.0.1" -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null ||
  fail "cannot make the certificate"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# The server ends by itself, whatever becomes of this script.
timeout 120 openssl s_server -accept "127.0.0.1:$port" -cert "$work/cert.pem" -key "$work/key.pem" -www \
  >"$work/tls.out" 2>&1 </dev/null &
tls=$!
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
main="https://127.0.0.1:$port/backend/" backup="https://127.0.0.1:$port/backend/"

run refused 'wait_text UI/Popups/InfoPopup/Body/Title "Ошибка подключения" 60' --time-scale 10 ||
  fail "a self-signed certificate was not refused as a connection problem"
grep -q 'SSL certificate problem' "$work/refused.log" || fail "no certificate error was reported"
# The server saw the client turn its certificate down.
refusals=$(grep -c 'alert unknown ca' "$work/tls.out" || true)
[ "$refusals" -gt 0 ] || fail "the server saw no refusal"

run trusted 'wait_text UI/Popups/InfoPopup/Body/Title "Ошибка сервера" 60' --time-scale 10 \
  --ca-bundle "$work/cert.pem" || fail "the certificate named by --ca-bundle was not accepted"
grep -q 'SSL certificate problem' "$work/trusted.log" && fail "the trusted certificate was refused"
[ "$(grep -c 'alert unknown ca' "$work/tls.out" || true)" -eq "$refusals" ] || fail "the server saw a refusal"
kill $tls 2>/dev/null || true
echo "tls: ok"

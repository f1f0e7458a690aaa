#!/usr/bin/env bash
# The app checks in with a freshly started local back end and exits cleanly (--exit-after-init).
# Usage: start_app.sh LUMORA DEVSERVER
set -euo pipefail
app="$1"
devserver="$2"
work=$(mktemp -d)
trap 'kill $dev 2>/dev/null || true; wait $dev 2>/dev/null || true; rm -rf "$work"' EXIT
"$devserver" --port 0 --backup-port 0 --data-dir "$work/dev" >"$work/dev.out" 2>&1 &
dev=$!
for _ in $(seq 100); do
  main=$(sed -n 's/^lumora-devserver main //p' "$work/dev.out" | head -n1)
  backup=$(sed -n 's/^lumora-devserver backup //p' "$work/dev.out" | head -n1)
  [ -n "$main" ] && [ -n "$backup" ] && break
  sleep 0.1
done
[ -n "$main" ] || { echo "dev server did not start"; cat "$work/dev.out"; exit 1; }

# Main answers; the client reports the reply.
timeout 60 "$app" --main-url "$main" --backup-url "$backup" --data-dir "$work/client" --log "$work/client.log" --headless --exit-after-init
grep -q '\[SERVER\] Request:op_code=init_connection; data=\[client_version\]' "$work/client.log"
grep -q '\[LOG\]\[APP\] init_connection answered' "$work/client.log"

# A dead main host: the request fails over to the backup and still succeeds.
timeout 60 "$app" --main-url "http://127.0.0.1:9/backend/" --backup-url "$backup" --data-dir "$work/client2" \
  --log "$work/client2.log" --headless --exit-after-init
grep -q '^ERROR: ' "$work/client2.log"
grep -q '\[LOG\]\[APP\] init_connection answered' "$work/client2.log"

# Both dead: a time-out, reported with a non-zero exit.
if timeout 60 "$app" --main-url "http://127.0.0.1:9/backend/" --backup-url "http://127.0.0.1:9/backend/" \
  --data-dir "$work/client3" --log "$work/client3.log" --headless --exit-after-init; then
  echo "expected a failure exit"; exit 1
fi
grep -q 'the back end is unreachable' "$work/client3.log"
echo "start_app: ok"

#!/usr/bin/env bash
# Fails, listing them, when tracked C++ files differ from what clang-format 14 makes of them with
# the repository's .clang-format. Reports only; it never rewrites a file.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# Another major version formats differently, so only 14 is trusted.
cf=""
for candidate in "${CLANG_FORMAT:-}" clang-format-14 clang-format; do
  [ -n "$candidate" ] && command -v "$candidate" >/dev/null 2>&1 || continue
  if "$candidate" --version | grep -Eq 'version 14\.'; then
    cf="$candidate"
    break
  fi
done
if [ -z "$cf" ]; then
  echo "check_format: clang-format 14 not found (Debian package clang-format-14)" >&2
  exit 1
fi

# A broken .clang-format would otherwise show as every file being unformatted.
"$cf" --style=file --dump-config >/dev/null

mapfile -d '' -t files < <(git ls-files -z -- '*.cpp' '*.h')
# One file a call, a few at once: the name of each file that fails comes back on its own line.
mapfile -t bad < <(
  printf '%s\0' "${files[@]}" |
    xargs -0 -r -n 1 -P "${LINT_JOBS:-4}" sh -c \
      '[ ! -f "$1" ] || "$0" --dry-run -Werror --style=file "$1" >/dev/null 2>&1 || echo "$1"' "$cf" |
    LC_ALL=C sort
)

if [ ${#bad[@]} -gt 0 ]; then
  echo "check_format: ${#bad[@]} of ${#files[@]} files are not formatted ($cf):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "check_format: ${#files[@]} files formatted"

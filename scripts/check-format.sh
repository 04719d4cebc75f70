#!/usr/bin/env bash
# Checks that changed C++ files match .clang-format.
#   scripts/check-format.sh          files changed since FORMAT_BASE (default HEAD~1), plus uncommitted ones
#   scripts/check-format.sh --all    every tracked C++ file
#   scripts/check-format.sh --fix    rewrite the files instead of checking them
set -euo pipefail
cd "$(dirname "$0")/.."

mode=check
scope=changed
for arg in "$@"; do
  case "$arg" in
    --all) scope=all ;;
    --fix) mode=fix ;;
    *) echo "usage: $0 [--all] [--fix]" >&2; exit 2 ;;
  esac
done

if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format not found (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

cxx='\.(cpp|h)$'
if [ "$scope" = all ] || ! git rev-parse --git-dir >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files 2>/dev/null | grep -E "$cxx" || true)
else
  base="${FORMAT_BASE:-HEAD~1}"
  git rev-parse --verify -q "$base" >/dev/null || base=HEAD
  mapfile -t files < <({ git diff --name-only --diff-filter=d "$base"; git ls-files --others --exclude-standard; } |
                       grep -E "$cxx" | sort -u || true)
fi

[ "${#files[@]}" -eq 0 ] && { echo "check-format: no C++ files to check"; exit 0; }

if [ "$mode" = fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi

bad=0
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "check-format: $f is not formatted (scripts/check-format.sh --fix)" >&2
    bad=1
  fi
done
[ "$bad" -eq 0 ] && echo "check-format: ${#files[@]} file(s) formatted"
exit "$bad"

#!/usr/bin/env bash
# Formats every C and C++ source of the project with its .clang-format
# (clang-format 14, Debian 12's), or with --check only lists the files that
# differ from it and fails.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

# Tracked files and new ones not yet added (but not the ignored ones), so that a
# new unit is formatted and checked before its first commit.
sources() {
  git ls-files -z --cached --others --exclude-standard -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp'
}

if [ "${1:-}" = "--check" ]; then
  sources | xargs -0 -P "$(nproc)" -n 40 clang-format --dry-run -Werror
  echo "format: every source follows .clang-format"
else
  sources | xargs -0 -P "$(nproc)" -n 40 clang-format -i
fi

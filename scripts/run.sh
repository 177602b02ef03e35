#!/usr/bin/env bash
# Sets up (packages, build) and starts Kestovar.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
install_missing
build_main

PROGRAM="$BUILD_DIR/app/shell/Kestovar"
if [ ! -x "$PROGRAM" ]; then
  echo "run.sh: $PROGRAM is missing: $BUILD_DIR was configured without the program (KESTOVAR_BUILD_APP=OFF)" >&2
  exit 1
fi
exec "$PROGRAM" "$@"

#!/usr/bin/env bash
# Shared set-up of the two README commands: installs the Debian packages that are
# missing (install_missing), then configures and builds the project
# (build_main). Safe to run again: it installs nothing that is there and
# rebuilds only what changed.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

# The fonts: DejaVu, and Liberation, whose Sans and Serif have the widths of
# "Arial" and "Times New Roman", the families the charts, the maps and the
# report name (fontconfig's own aliases give those names to them), with the
# Russian letters. The test command runs with these fonts alone.
FONT_PACKAGES=(fonts-dejavu-core fonts-liberation2)

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config lld
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n
  libgl-dev libglu1-mesa-dev freeglut3-dev libgl1-mesa-dri
  libqhull-dev libfreetype-dev libfontconfig-dev libzip-dev
  xvfb xauth libxcb1-dev "${FONT_PACKAGES[@]}"
  clang libclang-rt-14-dev
)

missing_packages() {
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

install_missing() {
  local missing
  missing=$(missing_packages)
  [ -z "$missing" ] && return 0
  echo "Installing missing packages:" $missing
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  # The packages' triggers build the machine's font cache with the machine's
  # fonts, not with the test command's own few.
  # shellcheck disable=SC2086
  $sudo env -u FONTCONFIG_FILE DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

# configure <build dir> <cmake options...>: configures the folder unless it is.
configure() {
  local dir="$1"; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
  fi
}

# keep_option <build dir> <option> <ON|OFF>: configures a folder again whose
# cache holds another value of the option (configure leaves a configured
# folder as it is).
keep_option() {
  local dir="$1" name="$2" value="$3"
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q "^$name:BOOL=$value\$" "$dir/CMakeCache.txt"; then
    cmake "$dir" "-D$name=$value" >/dev/null
  fi
}

configure_and_build() {
  configure "$@"
  cmake --build "$1" --parallel "$(nproc)"
}

# build_main [ON|OFF]: the build of the program and of the whole suite. ON
# (the test command) makes every compiler warning an error and registers each
# test program whole, in shards, as the AddressSanitizer build does: a process
# of its own for each case would cost the suite more than most cases take. OFF
# (the default, the run command) leaves warnings warnings and the tests as they
# are.
build_main() {
  local werror="${1:-OFF}"
  local options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTOVAR_WERROR="$werror")
  if [ "$werror" = ON ]; then options+=(-DKESTOVAR_TEST_WHOLE_PROGRAMS=ON); fi
  configure "$BUILD_DIR" "${options[@]}"
  keep_option "$BUILD_DIR" KESTOVAR_WERROR "$werror"
  if [ "$werror" = ON ]; then keep_option "$BUILD_DIR" KESTOVAR_TEST_WHOLE_PROGRAMS ON; fi
  cmake --build "$BUILD_DIR" --parallel "$(nproc)"
}

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# The scripts that source this file run the two steps themselves (the test
# script times them).
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  install_missing
  build_main
fi

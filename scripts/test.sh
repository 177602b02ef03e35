#!/usr/bin/env bash
# Sets up (packages, build) and runs every test: the whole suite, then the Qt-free
# suites and the window suites again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the calculation thread's suites under
# ThreadSanitizer, and a short run of every fuzz target. Every pass runs even
# when an earlier one fails; the script fails at the end and names the passes
# that failed.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"

# Where the time goes: every part of a pass that builds or tests notes its
# seconds here ("pass<TAB>part<TAB>seconds"), each pass prints its time when it
# ends, and the script ends with a table of them all, so a change that slows a
# pass shows in the log.
TIMES="$(mktemp)"
CURRENT_PASS=setup

# timed <part> <command...>: runs the command and notes how long it took as the
# given part (build or tests) of the current pass.
timed() {
  local part="$1" start=$SECONDS status=0
  shift
  "$@" || status=$?
  printf '%s\t%s\t%d\n' "$CURRENT_PASS" "$part" $((SECONDS - start)) >>"$TIMES"
  echo "== $CURRENT_PASS, $part: $((SECONDS - start)) s"
  return $status
}

timed packages install_missing
# Every build of the test command but the fuzz build fails on a warning.
timed build build_main ON

JOBS="$(nproc)"
# Window and OpenGL tests need a display: give them a virtual one. An X server
# resets whenever its last client leaves, and a test that connects during the
# reset is refused ("could not connect to display"); on a busy machine that
# happens between two tests, so this one never resets.
# A second stream of tests at the same time starts its server from another
# number (FIRST_DISPLAY), so that the two never reach for the same free one.
run_with_display() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
  else
    xvfb-run -a -n "${FIRST_DISPLAY:-99}" -s "-screen 0 1280x1024x24 -noreset" "$@"
  fi
}

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export XDG_CONFIG_HOME="$(mktemp -d)"

# fonts_config <folder> [more rules]: writes <folder>/fonts.conf, a fontconfig
# that holds only the fonts the set-up installs (the files of FONT_PACKAGES,
# linked into <folder>/fonts: a package's folder may hold another package's
# files too), the machine's rules (the aliases that give "Arial" the family of
# its widths) and the rules given, with a cache of its own, built at once.
fonts_config() {
  local dir="$1" more="${2:-}" package file
  for package in "${FONT_PACKAGES[@]}"; do
    mkdir -p "$dir/fonts/$package"
    dpkg-query -L "$package" | grep -E '\.(ttf|otf|ttc|pfb)$' | while read -r file; do
      ln -s "$file" "$dir/fonts/$package/"
    done
  done
  cat >"$dir/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$dir/fonts</dir>
  <cachedir>$dir/cache</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
$more
</fontconfig>
CONF
  FONTCONFIG_FILE="$dir/fonts.conf" fc-cache
}

# Every pass sees the set-up's fonts alone, so that a family that some other
# package brought (LibreOffice brings the URW fonts, whose Nimbus Sans has
# Arial's widths too) never stands in for one that the set-up misses. The
# report's LibreOffice sets it with these fonts as well.
SETUP_FONTS="$(mktemp -d)"
fonts_config "$SETUP_FONTS"
export FONTCONFIG_FILE="$SETUP_FONTS/fonts.conf"

# Each pass is a function named pass_<name>; list it in PASSES to run it.

# The failed cases of every pass, with the end of their output, are printed
# again after the last pass: a CI log that keeps only its tail still says what
# failed and why.
FAILURES="$(mktemp)"
trap 'rm -rf "$XDG_CONFIG_HOME" "$SETUP_FONTS" "$FAILURES" "$TIMES"' EXIT

# ctest's options for every pass.
CTEST_OPTIONS=(--output-on-failure -j "$JOBS")

# ctest_kept <build dir> <command...>: runs the command (ctest on that build
# folder, maybe behind a runner) and, when it fails, keeps the names and the
# last lines of output of the cases that failed.
ctest_kept() {
  local dir="$1" status=0
  shift
  "$@" || status=$?
  local log="$dir/Testing/Temporary/LastTest.log"
  if [ "$status" -ne 0 ] && [ -f "$log" ]; then
    awk '/^[0-9]+\/[0-9]+ Testing: / { n = 0; name = $0 }
         { lines[n++] = $0 }
         /^Test Failed\./ {
           print "-- " name
           for (i = (n > 60 ? n - 60 : 0); i < n; i++) print lines[i]
         }' "$log" >>"$FAILURES"
  fi
  return $status
}

# logged <name> <command...>: runs a test program, and when it fails keeps the
# last lines of its output under the name.
logged() {
  local name="$1" log status=0
  shift
  log="$(mktemp)"
  "$@" 2>&1 | tee "$log" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "-- $name" >>"$FAILURES"
    tail -n 60 "$log" >>"$FAILURES"
  fi
  rm -f "$log"
  return $status
}

# The cases that start the program itself (their own test program, in this
# folder of a build) spend most of their time waiting on its bounds: a display
# that never answers, a lock another program holds. Among the others they
# would keep a core idle for minutes, so they run in a stream of their own
# beside them.
PROGRAM_TESTS=tests/app/shell/program

# ctest_in_two_streams <build dir> <command...> -- <ctest options...>: runs
# ctest on the build through the command (a display, an environment) twice at
# once: once on the cases that start the program, once on every other case.
# Fails when either fails, and keeps the failed cases of both.
ctest_in_two_streams() {
  local dir="$1" runner=()
  shift
  while [ "$1" != "--" ]; do
    runner+=("$1")
    shift
  done
  shift
  local side="$dir/$PROGRAM_TESTS" side_failures status=0 side_status=0 pid
  side_failures="$(mktemp)"
  FAILURES="$side_failures" FIRST_DISPLAY=200 ctest_kept "$side" \
    "${runner[@]}" ctest --test-dir "$side" "${CTEST_OPTIONS[@]}" "$@" &
  pid=$!
  ctest_kept "$dir" "${runner[@]}" ctest --test-dir "$dir" "${CTEST_OPTIONS[@]}" -LE app_shell_program_tests "$@" ||
    status=$?
  wait "$pid" || side_status=$?
  cat "$side_failures" >>"$FAILURES"
  rm -f "$side_failures"
  [ "$status" -eq 0 ] && [ "$side_status" -eq 0 ]
}

pass_suite() {
  timed tests ctest_in_two_streams "$BUILD_DIR" run_with_display --
}

# The drawing tests again with the URW fonts beside the set-up's, as on many
# desktops (ghostscript pulls them in): there "Symbol" resolves to "Standard
# Symbols PS", which has no U+2666. The package is only unpacked into a cache,
# never installed. With no package source at hand, an icon font of Qt's own
# takes the name instead.
URW_PACKAGE=fonts-urw-base35
URW_CACHE="${URW_CACHE:-$ROOT/.cache/urw}"

fetch_urw_fonts() {
  [ -d "$URW_CACHE/root/usr/share/fonts" ] && return 0
  local tmp
  tmp="$(mktemp -d)"
  if (cd "$tmp" && apt-get download -qq "$URW_PACKAGE" >/dev/null 2>&1); then
    mkdir -p "$URW_CACHE"
    dpkg-deb -x "$tmp"/"$URW_PACKAGE"_*.deb "$URW_CACHE/root"
  fi
  rm -rf "$tmp"
  [ -d "$URW_CACHE/root/usr/share/fonts" ]
}

symbol_font_config() {
  if fetch_urw_fonts; then
    echo "fonts pass: the URW fonts from $URW_PACKAGE" >&2
    cat <<CONF
  <dir>$URW_CACHE/root/usr/share/fonts/opentype/urw-base35</dir>
  <include ignore_missing="no">$URW_CACHE/root/usr/share/fontconfig/conf.avail/urw-standard-symbols-ps.conf</include>
CONF
  else
    echo "fonts pass: $URW_PACKAGE not at hand, a stand-in named Symbol" >&2
    cat <<CONF
  <dir>/usr/share/qt6/doc/global/template/style</dir>
  <match target="scan">
    <test name="file"><string>/usr/share/qt6/doc/global/template/style/icomoon.ttf</string></test>
    <edit name="family" mode="assign_replace"><string>Symbol</string></edit>
  </match>
CONF
  fi
}

pass_fonts() {
  local font_dir
  font_dir="$(mktemp -d)"
  fonts_config "$font_dir" "$(symbol_font_config)"
  local status=0
  FONTCONFIG_FILE="$font_dir/fonts.conf" timed tests ctest_kept "$BUILD_DIR" run_with_display \
    ctest --test-dir "$BUILD_DIR" "${CTEST_OPTIONS[@]}" -L common_gis_tests || status=$?
  rm -rf "$font_dir"
  return $status
}

# One ASan + UBSan build serves both sanitizer passes: the Qt-free suites and
# the suites of the program's windows (labels app_*); each pass builds only the
# test programs it runs (build_sanitizers <target>). clang builds it: its
# sanitized units compile in about two thirds of GCC's time, and the program's
# code then passes two compilers' warnings.
SAN_BUILD_DIR="${SAN_BUILD_DIR:-$ROOT/build-asan}"
build_sanitizers() {
  # A folder GCC configured (before clang built it) is configured anew: CMake
  # keeps a folder's compiler for good.
  if [ -f "$SAN_BUILD_DIR/CMakeCache.txt" ] &&
    ! grep -q '^CMAKE_CXX_COMPILER:FILEPATH=.*clang++' "$SAN_BUILD_DIR/CMakeCache.txt"; then
    rm -rf "$SAN_BUILD_DIR/CMakeCache.txt" "$SAN_BUILD_DIR/CMakeFiles" "$SAN_BUILD_DIR/build.ninja"
  fi
  # A folder configured before the windows joined is configured again.
  if grep -q '^KESTOVAR_BUILD_APP:BOOL=OFF' "$SAN_BUILD_DIR/CMakeCache.txt" 2>/dev/null; then
    cmake "$SAN_BUILD_DIR" -DKESTOVAR_BUILD_APP=ON >/dev/null
  fi
  # Each test program runs as a whole, in shards: a sanitized process takes most
  # of a second to start, longer than most cases run.
  CC=clang CXX=clang++ configure "$SAN_BUILD_DIR" -DCMAKE_BUILD_TYPE=Debug -DKESTOVAR_SANITIZE=ON \
    -DKESTOVAR_BUILD_APP=ON -DKESTOVAR_BUILD_BENCH=OFF -DKESTOVAR_TEST_WHOLE_PROGRAMS=ON -DKESTOVAR_WERROR=ON
  keep_option "$SAN_BUILD_DIR" KESTOVAR_TEST_WHOLE_PROGRAMS ON
  keep_option "$SAN_BUILD_DIR" KESTOVAR_WERROR ON
  # Listing the cases at build time runs each suite once: no leak report there.
  ASAN_OPTIONS=detect_leaks=0 cmake --build "$SAN_BUILD_DIR" --parallel "$JOBS" --target "$1"
}

# Qt-free suites under ASan + UBSan. The window suites (labelled app_*) are not
# built yet: they are left to the next pass.
pass_sanitizers() {
  timed build build_sanitizers test_programs_core
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    timed tests ctest_kept "$SAN_BUILD_DIR" ctest --test-dir "$SAN_BUILD_DIR" "${CTEST_OPTIONS[@]}" -LE '^app_' \
    -E '_NOT_BUILT$'
}

# The window suites (main window, model, dialogs, maps, plots, 3D views) under
# ASan + UBSan, on the virtual display like the whole suite. Leaks of Qt,
# fontconfig and Mesa themselves are suppressed (scripts/lsan-qt.supp says
# which and why); any other leak or error fails the pass.
pass_sanitizers_qt() {
  timed build build_sanitizers test_programs_app
  # Mesa's driver is unloaded when a display connection closes; what its
  # globals still held would then look leaked. Loaded from the start, it stays.
  local mesa
  mesa="/usr/lib/$(gcc -print-multiarch)/dri/swrast_dri.so"
  [ -f "$mesa" ] || mesa=""
  ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan-qt.supp:print_suppressions=0" \
    timed tests ctest_kept "$SAN_BUILD_DIR" run_with_display env LD_PRELOAD="$mesa" \
    ctest --test-dir "$SAN_BUILD_DIR" "${CTEST_OPTIONS[@]}" -L '^app_'
}

# The calculation thread under TSan.
pass_tsan() {
  local dir="${TSAN_BUILD_DIR:-$ROOT/build-tsan}"
  configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTOVAR_TSAN=ON -DKESTOVAR_BUILD_BENCH=OFF -DKESTOVAR_WERROR=ON
  keep_option "$dir" KESTOVAR_WERROR ON
  timed build cmake --build "$dir" --parallel "$JOBS" --target app_worker_tests app_model_tests
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    timed tests ctest_kept "$dir" ctest --test-dir "$dir" "${CTEST_OPTIONS[@]}" -L 'app_worker_tests|app_model_tests'
}

# The engine's sweeps and its worker pool on several threads under TSan.
pass_tsan_engine() {
  local dir="${TSAN_BUILD_DIR:-$ROOT/build-tsan}"
  timed build cmake --build "$dir" --parallel "$JOBS" --target korvane_tests
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    timed tests logged tsan_engine "$dir/tests/korvane/korvane_tests" --gtest_filter='SweepThreads.*:SweepThreads/*:SweepSchedule.*:WorkerPool.*'
}

# The report as a real word processor reads it: LibreOffice Writer and the
# PDF tools are installed when missing, then the report of a project with a 3D
# view and three charts, written through the menu, is converted to PDF and its
# pages, pictures and texts are checked (the case fails here where it would skip).
pass_report() {
  local PACKAGES=(libreoffice-writer-nogui poppler-utils)
  timed packages install_missing
  KESTOVAR_REQUIRE_OFFICE=1 QT_QPA_PLATFORM=xcb timed tests logged report run_with_display \
    "$BUILD_DIR/tests/app/shell/app_shell_report_window_tests" --gtest_filter='ReportOfViewWindowsTest.*'
}

# Every reader's fuzz target for a few seconds (skipped where clang is missing).
pass_fuzz() {
  FUZZ_BUILD_ONLY=1 timed build bash "$ROOT/scripts/fuzz.sh"
  timed tests bash "$ROOT/scripts/fuzz.sh" "${FUZZ_SMOKE_SECONDS:-5}"
}

# Every source in the project's one style (clang-format 14, installed when missing).
pass_format() {
  local PACKAGES=(clang-format)
  timed packages install_missing
  timed tests bash "$ROOT/scripts/format.sh" --check
}

PASSES=(format suite report fonts sanitizers sanitizers_qt tsan tsan_engine fuzz)
# KESTOVAR_PASSES="fonts tsan" runs only those passes (while working on one).
if [ -n "${KESTOVAR_PASSES:-}" ]; then read -r -a PASSES <<<"$KESTOVAR_PASSES"; fi

failed=()
for pass in "${PASSES[@]}"; do
  echo "== Pass: $pass"
  CURRENT_PASS="$pass"
  start=$SECONDS
  set +e
  ( set -e; "pass_$pass" )
  status=$?
  set -e
  printf '%s\ttotal\t%d\n' "$pass" $((SECONDS - start)) >>"$TIMES"
  echo "== Pass $pass: $((SECONDS - start)) s"
  [ "$status" -eq 0 ] || failed+=("$pass")
done

# The table of every pass: its build, its tests and its whole time (with what
# else it did, such as installing packages), in seconds.
echo "== Seconds per pass"
awk -F '\t' '
  !($1 in seen) { seen[$1] = 1; order[n++] = $1 }
  { secs[$1, $2] += $3 }
  END {
    printf "%-14s %9s %8s %8s %8s\n", "pass", "packages", "build", "tests", "total"
    for (i = 0; i < n; i++) {
      p = order[i]
      total = (p, "total") in secs ? secs[p, "total"] : sum(p, "packages") + sum(p, "build") + sum(p, "tests")
      all += total
      printf "%-14s %9s %8s %8s %8d\n", p, cell(p, "packages"), cell(p, "build"), cell(p, "tests"), total
    }
    printf "%-14s %9s %8s %8s %8d\n", "all", "", "", "", all
  }
  function cell(p, part) { return (p, part) in secs ? secs[p, part] : "-" }
  function sum(p, part) { return (p, part) in secs ? secs[p, part] : 0 }
' "$TIMES"

if [ "${#failed[@]}" -gt 0 ]; then
  if [ -s "$FAILURES" ]; then
    echo "== Failed cases"
    cat "$FAILURES"
  fi
  echo "== Failed passes: ${failed[*]}"
  exit 1
fi
echo "== All passes passed: ${PASSES[*]}"

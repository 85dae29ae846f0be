#!/usr/bin/env bash
# Runs one Windows test program under Wine for CTest (the build's cross-compiling emulator)
# and judges it by what it wrote, because Wine's exit status can be 0 for a program that
# crashed:
#   - a Qt Test program writes its report to a file (under Wine nothing of Qt Test reaches
#     standard output), which must end with "Totals: ... 0 failed";
#   - a GoogleTest program (which leaves the -o option alone) must print its "[  PASSED  ]"
#     summary and no "[  FAILED  ]" line;
#   - either fails on a non-zero exit status or when Wine reports an unhandled exception.
# The Wine prefix (WINEPREFIX) is prepared by test-windows.sh: QT_QPA_PLATFORM and
# QT_PLUGIN_PATH are set in its registry, since Wine does not pass QT_* variables on.
set -uo pipefail
program="$1"
shift
name="$(basename "$program" .exe)"
results="${CASOVEL_WINE_RESULTS:-$(dirname "$program")/wine-results}"
mkdir -p "$results"
report="$results/$name.txt"
log="$results/$name.log"
rm -f "$report" "$log"

wine "$program" "$@" -o "$(winepath -w "$report" 2>/dev/null),txt" >"$log" 2>&1 </dev/null
status=$?

# What Wine itself said (its own debug channel lines) is shown but is no test output.
cat "$log"
[ -f "$report" ] && cat "$report"

failed=0
say() { echo "wine_test: $name: $*"; failed=1; }
[ "$status" -eq 0 ] || say "exit status $status"
if grep -aqE "Unhandled (exception|page fault)|wine: Assertion|^Backtrace:" "$log"; then
  say "the program crashed"
fi
if [ -f "$report" ]; then
  totals="$(grep -a "^Totals:" "$report" | tail -1)"
  if [ -z "$totals" ]; then
    say "no \"Totals:\" line (the test stopped before its end)"
  elif ! grep -qE " 0 failed," <<<"$totals"; then
    say "$totals"
  fi
else
  if ! grep -aqE "^\[  PASSED  \] [0-9]+ tests?\." "$log"; then
    say "no GoogleTest summary (the test stopped before its end)"
  fi
  if grep -aqE "^\[  FAILED  \]" "$log"; then
    say "GoogleTest reported failures"
  fi
fi
exit "$failed"

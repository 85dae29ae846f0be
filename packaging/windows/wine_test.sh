#!/usr/bin/env bash
# Runs one Windows test program under Wine for CTest (the build's cross-compiling emulator)
# and judges it by what it wrote, because Wine's exit status can be 0 for a program that
# crashed:
#   - a Qt Test program writes its report to a file (under Wine nothing of Qt Test reaches
#     standard output), which must end with "Totals: ... 0 failed";
#   - a GoogleTest program (which leaves the -o option alone) must print its "[  PASSED  ]"
#     summary and no "[  FAILED  ]" line;
#   - either fails on a non-zero exit status, when Wine reports an unhandled exception, or
#     when it does not end within a minute of its complete report (it is then stopped).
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

# A program whose report is complete but which does not end within EXIT_WAIT seconds hangs on
# its way out: it is stopped and counted as failed, instead of waiting for CTest's time limit.
EXIT_WAIT="${CASOVEL_WINE_EXIT_WAIT:-60}"
report_complete() {
  grep -aq "^Totals:" "$report" 2>/dev/null || grep -aqE "^\[==========\] .* ran\." "$log"
}
wine "$program" "$@" -o "$(winepath -w "$report" 2>/dev/null),txt" >"$log" 2>&1 </dev/null &
pid=$!
hung=0
complete_since=""
while kill -0 "$pid" 2>/dev/null; do
  if [ -z "$complete_since" ] && report_complete; then
    complete_since=$SECONDS
  fi
  if [ -n "$complete_since" ] && [ $((SECONDS - complete_since)) -ge "$EXIT_WAIT" ]; then
    hung=1
    kill -KILL "$pid" 2>/dev/null
    break
  fi
  # Qt Test's crash handler can fault again and again under Wine instead of ending.
  if grep -aq "^A crash occurred in " "$log" 2>/dev/null; then
    sleep 2
    kill -KILL "$pid" 2>/dev/null
    break
  fi
  sleep 1
done
wait "$pid"
status=$?

# What Wine itself said (its own debug channel lines) is shown but is no test output.
cat "$log"
[ -f "$report" ] && cat "$report"

failed=0
say() { echo "wine_test: $name: $*"; failed=1; }
if [ "$hung" -eq 1 ]; then
  say "its report is complete, but it did not end within $EXIT_WAIT s (it hangs on exit); stopped"
elif [ "$status" -ne 0 ]; then
  say "exit status $status"
fi
if grep -aqE "Unhandled (exception|page fault)|wine: Assertion|^Backtrace:|^A crash occurred in " "$log"; then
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

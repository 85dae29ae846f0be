#!/usr/bin/env bash
# Tries the installer under Wine, as a user would meet it: installs it silently (/S) into a
# fresh Wine prefix whose user's application data lies under a Greek name with a space,
# starts the installed program on an X display (the windows platform; DISPLAY, or an Xvfb of
# its own), checks that its data went to %APPDATA%\CasovelOne and not beside the program,
# uninstalls silently and checks that the program's folder is gone and the data stayed.
#   packaging/windows/try_installer.sh build-windows-release/CasovelOne-<version>-setup.exe
# Non-zero when any of it fails. Needs wine and, without a DISPLAY, xvfb.
set -uo pipefail
SETUP="$(realpath "$1")"
WORK="$(mktemp -d /tmp/casovelone-installer.XXXXXX)"
export WINEPREFIX="$WORK/prefix"
export WINEDEBUG=fixme-all,err-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
xvfb=""
if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:97
  Xvfb "$DISPLAY" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 2
fi
failed=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi; }

wineboot --init >/dev/null 2>&1
wineserver --wait
USER_NAME='Γιώργος Παπαδάκης'
ROAMING="C:\\users\\$USER_NAME\\AppData\\Roaming"
DATA="$WINEPREFIX/drive_c/users/$USER_NAME/AppData/Roaming/CasovelOne"
PROGRAM="$WINEPREFIX/drive_c/Program Files/CasovelOne"
mkdir -p "$WINEPREFIX/drive_c/users/$USER_NAME/AppData/Roaming"
for key in 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' \
    'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'; do
  wine reg add "$key" /v AppData /d "$ROAMING" /f >/dev/null 2>&1
done
wine reg add 'HKCU\Volatile Environment' /v APPDATA /d "$ROAMING" /f >/dev/null 2>&1
wineserver --wait

wine "$SETUP" /S >/dev/null 2>&1
wineserver --wait
check "installed into Program Files" '[ -f "$PROGRAM/CasovelOne.exe" ]'
check "the installed marker beside the program" '[ -f "$PROGRAM/CasovelOne.installed" ]'
check "a Start menu entry" \
  '[ -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/CasovelOne.lnk" ]'

wine "C:\\Program Files\\CasovelOne\\CasovelOne.exe" >"$WORK/program.log" 2>&1 &
program=$!
for _ in $(seq 1 60); do [ -f "$DATA/MyData.db" ] && break; sleep 1; done
sleep 3
check "the program started and keeps its data in %APPDATA%\\CasovelOne ($USER_NAME)" \
  '[ -f "$DATA/MyData.db" ] && [ -d "$DATA/Backups" ] && [ -d "$DATA/Reports" ]'
check "no data beside the program" '[ ! -e "$PROGRAM/MyData.db" ]'
kill "$program" 2>/dev/null
wineserver -k
wineserver --wait

wine "C:\\Program Files\\CasovelOne\\Uninstall.exe" /S >/dev/null 2>&1
wineserver --wait
# The uninstaller runs again from a copy of its own; give it time to finish.
for _ in $(seq 1 30); do [ -e "$PROGRAM" ] || break; sleep 1; done
check "the uninstaller removed the program" '[ ! -e "$PROGRAM" ]'
check "the uninstaller left the data" '[ -f "$DATA/MyData.db" ]'

wineserver -k 2>/dev/null
[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
rm -rf "$WORK"
exit "$failed"

#!/usr/bin/env bash
# The Debian package made from the current build tree: what it holds, that its desktop entry
# and metainfo validate, and that the unpacked program keeps its data in the user's
# application data folder and writes nothing beside itself. Then a portable copy of the built
# program, which keeps its data beside itself.
#
# usage: test_package.sh <cpack> <build folder> <application id> <built executable> <version>
set -euo pipefail
CPACK="$1"
BUILD="$2"
APP_ID="$3"
BUILT_EXECUTABLE="$4"
VERSION="$5"

WORK="$(mktemp -d)"
PID=""
cleanup() {
  if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then
    kill -KILL "$PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts a program offscreen with its own HOME and nothing from the caller's environment
# that would point Qt or the loader elsewhere, waits until start-up has made the data
# folder, then ends it. `stop_after` more seconds alive show that it got past start-up.
run_until_data_exists() {
  local executable="$1" home="$2" data="$3" log="$4"
  mkdir -p "$home"
  env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u QT_PLUGIN_PATH -u QT_QPA_PLATFORM_PLUGIN_PATH \
    -u LD_LIBRARY_PATH -u QT_QPA_PLATFORM HOME="$home" QT_QPA_PLATFORM=offscreen \
    LANG=C.UTF-8 timeout --kill-after=5 120 "$executable" >"$log" 2>&1 &
  PID=$!
  local ready=""
  for _ in $(seq 1 600); do
    if [ -s "$data/MyData.db" ] && [ ! -e "$data/MyData.db-journal" ] &&
      [ -d "$data/Reports" ] && [ -d "$data/Backups" ] && [ -d "$data/Receipts" ]; then
      ready=1
      break
    fi
    if ! kill -0 "$PID" 2>/dev/null; then
      cat "$log" >&2
      grep -q "platform plugin" "$log" && fail "$executable did not find its Qt platform plugin"
      fail "$executable ended before it made its data folder $data"
    fi
    sleep 0.1
  done
  [ -n "$ready" ] || { cat "$log" >&2; fail "no data folder at $data after 60 seconds"; }
  sleep 1
  kill -0 "$PID" 2>/dev/null || { cat "$log" >&2; fail "$executable ended after start-up"; }
  kill -TERM "$PID"
  wait "$PID" || true
  PID=""
  [ "$(head -c 15 "$data/MyData.db")" = "SQLite format 3" ] ||
    fail "$data/MyData.db is not a database"
}

# The package, from the binaries already built in this tree.
"$CPACK" --config "$BUILD/CPackConfig.cmake" -B "$WORK/pack" >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack failed"; }
DEB="$WORK/pack/casovelone_${VERSION}_$(dpkg --print-architecture).deb"
[ -f "$DEB" ] || { ls -R "$WORK/pack" >&2; fail "no package $DEB"; }

[ "$(dpkg-deb -f "$DEB" Package)" = casovelone ] || fail "package name"
[ "$(dpkg-deb -f "$DEB" Version)" = "$VERSION" ] || fail "package version"
DEPENDS="$(dpkg-deb -f "$DEB" Depends)"
for dependency in libqt6core6 libqt6gui6 libqt6widgets6 libsqlite3-0 libxlsxwriter \
  fonts-dejavu-core qt6-qpa-plugins; do
  [[ "$DEPENDS" == *"$dependency"* ]] || fail "Depends lacks $dependency: $DEPENDS"
done

dpkg-deb -e "$DEB" "$WORK/control"
for script in preinst postinst prerm postrm config; do
  [ ! -e "$WORK/control/$script" ] || fail "the package has a maintainer script: $script"
done

dpkg-deb -c "$DEB" | awk '{print $NF}' >"$WORK/contents"
for path in \
  ./usr/bin/CasovelOne \
  "./usr/share/applications/$APP_ID.desktop" \
  "./usr/share/icons/hicolor/256x256/apps/$APP_ID.png" \
  "./usr/share/icons/hicolor/scalable/apps/$APP_ID.svg" \
  "./usr/share/metainfo/$APP_ID.metainfo.xml"; do
  grep -qxF "$path" "$WORK/contents" || { cat "$WORK/contents" >&2; fail "missing $path"; }
done

ROOT="$WORK/root"
dpkg -x "$DEB" "$ROOT"
desktop-file-validate "$ROOT/usr/share/applications/$APP_ID.desktop" ||
  fail "desktop entry does not validate"
appstreamcli validate --no-net "$ROOT/usr/share/metainfo/$APP_ID.metainfo.xml" ||
  fail "metainfo does not validate"

# The installed program: data in HOME's application data folder, nothing beside it.
(cd "$ROOT" && find . | sort) >"$WORK/root_before"
HOME_INSTALLED="$WORK/home_installed"
run_until_data_exists "$ROOT/usr/bin/CasovelOne" "$HOME_INSTALLED" \
  "$HOME_INSTALLED/.local/share/CasovelOne" "$WORK/installed.log"
(cd "$ROOT" && find . | sort) >"$WORK/root_after"
diff "$WORK/root_before" "$WORK/root_after" >&2 ||
  fail "the installed program wrote into its own folders"

# A portable copy: data beside the executable, nothing in HOME's application data folder.
PORTABLE="$WORK/portable"
mkdir -p "$PORTABLE"
cp "$BUILT_EXECUTABLE" "$PORTABLE/CasovelOne"
HOME_PORTABLE="$WORK/home_portable"
run_until_data_exists "$PORTABLE/CasovelOne" "$HOME_PORTABLE" "$PORTABLE" "$WORK/portable.log"
[ ! -e "$HOME_PORTABLE/.local/share/CasovelOne" ] ||
  fail "the portable copy wrote into the user's application data folder"

echo "package, installed start and portable start: ok"

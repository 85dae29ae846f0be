#!/usr/bin/env bash
# How Qt is fetched and built for Windows (sourced by windows_common.sh), with the helpers the
# other libraries share. Qt has a cache folder of its own, keyed by this file, the toolchain
# file, Qt's source version and the compiler: a change to another library (libraries.sh)
# builds that library again, not Qt, which is nearly all of the time.

# Debian's source packages into $CACHE_ROOT/sources/<package>_<version>/, through an apt
# configuration of our own (the machine's sources and lists are left as they are).
fetch_source() {
  local package="$1" version="$2"
  local target="$CACHE_ROOT/sources/${package}_${version}"
  [ -f "$target/.complete" ] && { SOURCE_DIR="$(cat "$target/.complete")"; return 0; }
  local apt_dir="$CACHE_ROOT/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial"
  cp "$WINDOWS_DIR/sources.list" "$apt_dir/sources.list"
  local apt_options=(-o Dir::Etc::SourceList="$apt_dir/sources.list"
    -o Dir::Etc::SourceParts=/dev/null -o Dir::State::Lists="$apt_dir/lists"
    -o Dir::Cache="$apt_dir" -o APT::Sandbox::User=root -qq)
  if [ ! -f "$apt_dir/lists/.updated" ] || ! apt-get "${apt_options[@]}" source --print-uris \
      "$package=$version" >/dev/null 2>&1; then
    apt-get "${apt_options[@]}" update
    touch "$apt_dir/lists/.updated"
  fi
  rm -rf "$target" && mkdir -p "$target"
  (cd "$target" && apt-get "${apt_options[@]}" source "$package=$version" >/dev/null)
  SOURCE_DIR="$(find "$target" -mindepth 1 -maxdepth 1 -type d | head -1)"
  echo "$SOURCE_DIR" >"$target/.complete"
}

cmake_cross() {
  cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCASOVEL_WINDOWS_PREFIX="$WORK_PREFIX" -DCASOVEL_WINDOWS_QT="$WINDOWS_QT" "$@"
}

# What Qt would build that CasovelOne never uses, each =OFF: the Vista style plugin (the
# program draws with Fusion), widgets and dialogs no page has, Markdown and ODF text, animated
# images, the tray icon, calendars other than the Gregorian, and shared memory. (Direct2D
# stays: Qt 6.4 builds its DirectWrite font engine, which the program draws with, only with it.)
QT_UNUSED_FEATURES=(
  style_windowsvista=OFF
  graphicsview=OFF graphicseffect=OFF mdiarea=OFF dockwidget=OFF toolbox=OFF
  undoview=OFF undogroup=OFF undostack=OFF undocommand=OFF wizard=OFF fontdialog=OFF
  colordialog=OFF lcdnumber=OFF dial=OFF keysequenceedit=OFF columnview=OFF fontcombobox=OFF
  datawidgetmapper=OFF commandlinkbutton=OFF
  textodfwriter=OFF textmarkdownreader=OFF textmarkdownwriter=OFF movie=OFF
  sessionmanager=OFF systemtrayicon=OFF
  jalalicalendar=OFF hijricalendar=OFF islamiccivilcalendar=OFF
  sharedmemory=OFF systemsemaphore=OFF
)

build_qt() {
  fetch_source qt6-base "$QT_DEB_VERSION"
  local build="$WORK/qtbase"
  # Debian's tarball has no wintab (pen tablets), and Qt's SQL, network and XML modules,
  # D-Bus, OpenGL and Vulkan are not used by CasovelOne.
  cmake_cross -S "$SOURCE_DIR" -B "$build" \
    -DCMAKE_INSTALL_PREFIX="$WORK_QT" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$HOST_QT_CMAKE_DIR" \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
    -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF -DFEATURE_testlib=ON \
    -DFEATURE_printsupport=ON -DFEATURE_directwrite=ON -DFEATURE_directwrite3=ON \
    -DFEATURE_system_zlib=OFF -DFEATURE_sql_sqlite=OFF \
    "${QT_UNUSED_FEATURES[@]/#/-DFEATURE_}"
  cmake --build "$build" -j "$JOBS"
  cmake --install "$build" >/dev/null
}

# Builds Qt when its cache folder lacks it; a build that stops half-way leaves nothing there.
ensure_windows_qt() {
  if [ -f "$WINDOWS_QT_ROOT/.complete" ]; then
    echo "Windows Qt: $WINDOWS_QT (cached)"
    return 0
  fi
  echo "Windows Qt: building into $WINDOWS_QT"
  local started=$SECONDS
  WORK="$WINDOWS_QT_ROOT.work"
  # Built in place (the installed CMake files name their folder), marked complete at the end.
  WORK_QT="$WINDOWS_QT"
  WORK_PREFIX="$WINDOWS_QT_ROOT"
  rm -rf "$WORK" "$WINDOWS_QT_ROOT"
  mkdir -p "$WORK" "$WINDOWS_QT_ROOT"
  build_qt
  rm -rf "$WORK"
  touch "$WINDOWS_QT_ROOT/.complete"
  echo "Windows Qt built in $((SECONDS - started)) s"
}

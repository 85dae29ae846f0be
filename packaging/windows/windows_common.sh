#!/usr/bin/env bash
# Shared by test-windows.sh and package-windows.sh: the Windows build from Debian's archive
# alone. Installs the cross compilers, NSIS and Wine, fetches Debian's source packages of
# Qt, SQLite, libzip, libxlsxwriter, curl and QtKeychain, builds them once for 64-bit Windows
# into a cache folder outside the checkout, and cross-builds CasovelOne against them.
#
# The cache, ${CASOVEL_WINDOWS_CACHE:-~/.cache/casovelone-windows}:
#   qt-<qt version>-<hash>/qt   Qt, the hash over qt.sh, the toolchain file, Qt's source
#                               version and the compiler;
#   <qt version>-<hash>/deps    the other libraries, the hash over the same and libraries.sh,
#                               the patches and their source versions.
# A change to any of them builds what it concerns again into a new folder.
set -euo pipefail

WINDOWS_DIR="$ROOT/packaging/windows"
TOOLCHAIN="$ROOT/cmake/mingw-w64.cmake"
TRIPLET=x86_64-w64-mingw32
JOBS="${CASOVEL_JOBS:-$(nproc)}"
# Where Debian keeps the CMake files of the host's Qt (moc, rcc and uic come from there).
HOST_QT_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/cmake"

WINDOWS_PACKAGES=(
  build-essential cmake ninja-build pkg-config dpkg-dev xz-utils tcl perl python3
  qt6-base-dev qt6-base-dev-tools libgtest-dev
  libsqlite3-dev libzip-dev libxlsxwriter-dev libcurl4-openssl-dev qtkeychain-qt6-dev
  python3-aiosmtpd openssl
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  nsis wine64 wine fonts-dejavu-core qt6-translations-l10n
)

# The versions of the host's packages: the Windows libraries are built from the same sources
# as the Linux build links, and Qt's host tools (moc, rcc, uic) must be the same release.
host_version() { dpkg-query -W -f='${source:Version}' "$1"; }

CACHE_ROOT="${CASOVEL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/casovelone-windows}"

install_windows_packages() {
  PACKAGES=("${WINDOWS_PACKAGES[@]}")
  install_packages
}

windows_cache_key() {
  QT_DEB_VERSION="$(host_version qt6-base-dev)"
  QT_VERSION="${QT_DEB_VERSION%%+*}"
  SQLITE_DEB_VERSION="$(host_version libsqlite3-dev)"
  ZIP_DEB_VERSION="$(host_version libzip-dev)"
  XLSX_DEB_VERSION="$(host_version libxlsxwriter-dev)"
  GTEST_DEB_VERSION="$(host_version libgtest-dev)"
  CURL_DEB_VERSION="$(host_version libcurl4-openssl-dev)"
  KEYCHAIN_DEB_VERSION="$(host_version qtkeychain-qt6-dev)"
  local qt_hash hash
  qt_hash="$( {
    cat "$WINDOWS_DIR/qt.sh" "$TOOLCHAIN"
    echo "$QT_DEB_VERSION"
    "$TRIPLET-g++-posix" --version | head -1
  } | sha256sum | cut -c1-12)"
  WINDOWS_QT_ROOT="$CACHE_ROOT/qt-$QT_VERSION-$qt_hash"
  WINDOWS_QT="$WINDOWS_QT_ROOT/qt"
  hash="$( {
    echo "$qt_hash"
    cat "$WINDOWS_DIR/libraries.sh"
    cat "$WINDOWS_DIR"/patches/*.patch
    echo "$SQLITE_DEB_VERSION $ZIP_DEB_VERSION $XLSX_DEB_VERSION $GTEST_DEB_VERSION"
    echo "$CURL_DEB_VERSION $KEYCHAIN_DEB_VERSION"
  } | sha256sum | cut -c1-12)"
  WINDOWS_PREFIX="$CACHE_ROOT/$QT_VERSION-$hash"
  export CASOVEL_WINDOWS_PREFIX="$WINDOWS_PREFIX" CASOVEL_WINDOWS_QT="$WINDOWS_QT"
}

source "$WINDOWS_DIR/qt.sh"
source "$WINDOWS_DIR/libraries.sh"

# configure_windows_build <build dir> <build type> [cmake options...]
build_windows_project() {
  local build_dir="$1" build_type="$2"
  shift 2
  local launcher=()
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # CMake keeps what it found (the libraries' paths) in its cache: a build folder configured
  # against other library folders is configured afresh, or it would link the old ones.
  local fresh=() libraries="$WINDOWS_QT $WINDOWS_PREFIX"
  if [ -f "$build_dir/CMakeCache.txt" ] &&
      [ "$(cat "$build_dir/.windows-libraries" 2>/dev/null)" != "$libraries" ]; then
    fresh=(--fresh)
  fi
  PKG_CONFIG_LIBDIR="$WINDOWS_PREFIX/deps/lib/pkgconfig" PKG_CONFIG_PATH= \
    cmake "${fresh[@]}" -S "$ROOT" -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_BUILD_TYPE="$build_type" -DCASOVEL_WINDOWS_PREFIX="$WINDOWS_PREFIX" \
    -DCASOVEL_WINDOWS_QT="$WINDOWS_QT" -DCMAKE_PREFIX_PATH="$WINDOWS_QT;$WINDOWS_PREFIX/deps" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$HOST_QT_CMAKE_DIR" \
    -DCASOVEL_BUILD_BENCH=OFF "${launcher[@]}" "$@"
  echo "$libraries" >"$build_dir/.windows-libraries"
  PKG_CONFIG_LIBDIR="$WINDOWS_PREFIX/deps/lib/pkgconfig" cmake --build "$build_dir" -j "$JOBS"
}

# A Wine prefix of the build's own, made once: no Mono or Gecko downloads, no crash dialog,
# and in its registry the variables Qt reads (Wine does not pass QT_* variables on).
prepare_wine_prefix() {
  export WINEPREFIX="$1"
  export WINEDEBUG="${WINEDEBUG:-fixme-all,err-all}"
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # The Qt DLLs and the compiler's run-time, for the test programs.
  export WINEPATH="$(winepath -w "$WINDOWS_QT/bin" 2>/dev/null || true)"
  if [ ! -f "$WINEPREFIX/.casovelone" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1 || true
    wineserver --wait || true
  fi
  local qt_bin qt_plugins runtime
  qt_bin="$(winepath -w "$WINDOWS_QT/bin");$(winepath -w "$WINDOWS_PREFIX/deps/bin")"
  qt_plugins="$(winepath -w "$WINDOWS_QT/plugins")"
  runtime="$(winepath -w "$(dirname "$("$TRIPLET-g++-posix" -print-file-name=libstdc++-6.dll)")")"
  runtime="$runtime;$(winepath -w "/usr/$TRIPLET/lib")"
  export WINEPATH="$qt_bin;$runtime"
  wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d offscreen /f >/dev/null 2>&1
  wine reg add 'HKCU\Environment' /v QT_PLUGIN_PATH /d "$qt_plugins" /f >/dev/null 2>&1
  # The offscreen platform on Windows reads fonts from one folder of font files only: the
  # DejaVu fonts the Linux tests draw with.
  wine reg add 'HKCU\Environment' /v QT_QPA_FONTDIR \
    /d "$(winepath -w /usr/share/fonts/truetype/dejavu)" /f >/dev/null 2>&1
  # Without Qt's regular-expression JIT: a match on a thread other than the main one leaves
  # Qt a per-thread JIT stack, and under Wine freeing it at that thread's end faults inside
  # libwinpthread's thread-exit callback; Wine swallows the fault, the key lock stays taken,
  # and the program then hangs on exit in libstdc++'s unload (README, "Tests under Wine").
  wine reg add 'HKCU\Environment' /v QT_ENABLE_REGEXP_JIT /d 0 /f >/dev/null 2>&1
  # A crash ends the program at once (its report goes to the log) instead of a dialog.
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 1 /f \
    >/dev/null 2>&1
  wineserver --wait || true
  touch "$WINEPREFIX/.casovelone"
}

# The DLLs a Windows program or library imports (names as written in its import table).
imported_dlls() { "$TRIPLET-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'; }

# deploy_windows_runtime <program folder> <program>: copies in the Qt plug-ins the program
# loads, then every DLL the program and those plug-ins import that is not Windows' own,
# followed to the end; adds DejaVu Sans (the documents' font where Windows has neither Arial
# nor Calibri) with its licence, Qt's Greek messages where Debian has them, and a qt.conf
# that points Qt at the folder.
deploy_windows_runtime() {
  local folder="$1" program="$2"
  local qt="$WINDOWS_QT"
  local search=("$qt/bin" "$WINDOWS_PREFIX/deps/bin" "$(dirname "$("$TRIPLET-g++-posix" -print-file-name=libstdc++-6.dll)")"
    "/usr/$TRIPLET/lib" "/usr/$TRIPLET/bin")
  # The window (platforms), the window icon, which is an .ico (imageformats).
  local plugins=(platforms/qwindows.dll imageformats/qico.dll)
  local plugin
  for plugin in "${plugins[@]}"; do
    mkdir -p "$folder/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$folder/$plugin"
  done
  local queue=("$program")
  for plugin in "${plugins[@]}"; do queue+=("$folder/$plugin"); done
  local seen=" "
  while [ ${#queue[@]} -gt 0 ]; do
    local current="${queue[0]}"
    queue=("${queue[@]:1}")
    local dll
    while read -r dll; do
      local key="${dll,,}"
      [[ "$seen" == *" $key "* ]] && continue
      seen+="$key "
      local found=""
      local dir
      for dir in "${search[@]}"; do
        found="$(find "$dir" -maxdepth 1 -iname "$dll" 2>/dev/null | head -1)"
        [ -n "$found" ] && break
      done
      # Not ours to ship: a DLL of Windows itself.
      [ -z "$found" ] && continue
      cp "$found" "$folder/"
      queue+=("$folder/$(basename "$found")")
    done < <(imported_dlls "$current")
  done
  mkdir -p "$folder/fonts"
  [ -f "$folder/fonts/DejaVuSans.ttf" ] || cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$folder/fonts/"
  cp /usr/share/doc/fonts-dejavu-core/copyright "$folder/fonts/DejaVu-LICENSE.txt"
  local catalogue
  for catalogue in qtbase_el.qm qt_el.qm; do
    if [ -f "/usr/share/qt6/translations/$catalogue" ]; then
      mkdir -p "$folder/translations"
      cp "/usr/share/qt6/translations/$catalogue" "$folder/translations/"
    fi
  done
  printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' >"$folder/qt.conf"
}

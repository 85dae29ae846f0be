#!/usr/bin/env bash
# How the Windows libraries are fetched and built (sourced by windows_common.sh). This file,
# the toolchain file, the patches and the source versions make the cache key: a change here
# builds the libraries again into a new cache folder.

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
    -DCASOVEL_WINDOWS_PREFIX="$WORK_PREFIX" "$@"
}

build_qt() {
  fetch_source qt6-base "$QT_DEB_VERSION"
  local build="$WORK/qtbase"
  # Debian's tarball has no wintab (pen tablets), and Qt's SQL, network and XML modules,
  # D-Bus, OpenGL and Vulkan are not used by CasovelOne.
  cmake_cross -S "$SOURCE_DIR" -B "$build" \
    -DCMAKE_INSTALL_PREFIX="$WORK_PREFIX/qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$HOST_QT_CMAKE_DIR" \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF \
    -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF -DFEATURE_testlib=ON \
    -DFEATURE_printsupport=ON -DFEATURE_directwrite=ON -DFEATURE_directwrite3=ON \
    -DFEATURE_system_zlib=OFF -DFEATURE_sql_sqlite=OFF
  cmake --build "$build" -j "$JOBS"
  cmake --install "$build" >/dev/null
}

build_sqlite() {
  fetch_source sqlite3 "$SQLITE_DEB_VERSION"
  local build="$WORK/sqlite"
  mkdir -p "$build"
  # The amalgamation is made on the host, then compiled for Windows.
  (cd "$build" && "$SOURCE_DIR/configure" --quiet >/dev/null && make -s sqlite3.c >/dev/null)
  "$TRIPLET-gcc-posix" -O2 -c "$build/sqlite3.c" -o "$build/sqlite3.o" \
    -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_JSON1 -DSQLITE_ENABLE_COLUMN_METADATA \
    -DSQLITE_SECURE_DELETE
  mkdir -p "$WORK_PREFIX/deps/lib" "$WORK_PREFIX/deps/include"
  "$TRIPLET-ar" rcs "$WORK_PREFIX/deps/lib/libsqlite3.a" "$build/sqlite3.o"
  cp "$build/sqlite3.h" "$build/sqlite3ext.h" "$WORK_PREFIX/deps/include/"
}

build_libzip() {
  fetch_source libzip "$ZIP_DEB_VERSION"
  local build="$WORK/libzip"
  cmake_cross -S "$SOURCE_DIR" -B "$build" -DCMAKE_INSTALL_PREFIX="$WORK_PREFIX/deps" \
    -DBUILD_SHARED_LIBS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=ON -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DENABLE_ZSTD=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  cmake --build "$build" -j "$JOBS"
  cmake --install "$build" >/dev/null
  # A static libzip: its users need ZIP_STATIC and the libraries it calls.
  cat >"$WORK_PREFIX/deps/lib/pkgconfig/libzip.pc" <<EOF
prefix=$WINDOWS_PREFIX/deps
Name: libzip
Description: library for reading, creating, and modifying zip archives
Version: ${ZIP_DEB_VERSION%%-*}
Cflags: -I\${prefix}/include -DZIP_STATIC
Libs: -L\${prefix}/lib -lzip -lz -lbcrypt -ladvapi32
EOF
}

build_xlsxwriter() {
  fetch_source libxlsxwriter "$XLSX_DEB_VERSION"
  # Files named in any language: the wide-character calls of its MSVC build on MinGW too.
  local source="$WORK/libxlsxwriter-source" patch
  cp -a "$SOURCE_DIR" "$source"
  for patch in "$WINDOWS_DIR"/patches/libxlsxwriter-*.patch; do
    patch -d "$source" -p1 --silent <"$patch"
  done
  local build="$WORK/libxlsxwriter"
  cmake_cross -S "$source" -B "$build" -DCMAKE_INSTALL_PREFIX="$WORK_PREFIX/deps" \
    -DBUILD_SHARED_LIBS=OFF -DUSE_SYSTEM_MINIZIP=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
    -DUSE_STANDARD_TMPFILE=OFF
  cmake --build "$build" -j "$JOBS"
  cmake --install "$build" >/dev/null
  mkdir -p "$WORK_PREFIX/deps/lib/pkgconfig"
  cat >"$WORK_PREFIX/deps/lib/pkgconfig/xlsxwriter.pc" <<EOF
prefix=$WINDOWS_PREFIX/deps
Name: libxlsxwriter
Description: A C library for creating Excel XLSX files
Version: ${XLSX_DEB_VERSION%%-*}
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib -lxlsxwriter -lz
EOF
}

build_gtest() {
  local build="$WORK/googletest"
  cmake_cross -S /usr/src/googletest -B "$build" -DCMAKE_INSTALL_PREFIX="$WORK_PREFIX/deps" \
    -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF
  cmake --build "$build" -j "$JOBS"
  cmake --install "$build" >/dev/null
}

# Builds what the cache lacks; a build that stops half-way leaves nothing in the cache.
ensure_windows_libraries() {
  windows_cache_key
  if [ -f "$WINDOWS_PREFIX/.complete" ]; then
    echo "Windows libraries: $WINDOWS_PREFIX (cached)"
    return 0
  fi
  echo "Windows libraries: building into $WINDOWS_PREFIX"
  WORK="$WINDOWS_PREFIX.work"
  # Built in place (the installed CMake files name their folder), marked complete at the end.
  WORK_PREFIX="$WINDOWS_PREFIX"
  rm -rf "$WORK" "$WINDOWS_PREFIX"
  mkdir -p "$WORK" "$WINDOWS_PREFIX"
  local started=$SECONDS
  # SQLite's one large source compiles on a core of its own beside the rest.
  build_sqlite >"$WORK/sqlite.log" 2>&1 &
  local sqlite_job=$!
  build_libzip
  build_xlsxwriter
  build_gtest
  build_qt
  wait "$sqlite_job" || { cat "$WORK/sqlite.log"; return 1; }
  rm -rf "$WORK"
  touch "$WINDOWS_PREFIX/.complete"
  echo "Windows libraries built in $((SECONDS - started)) s"
}


#!/usr/bin/env bash
# How the Windows libraries beside Qt are fetched and built (sourced by windows_common.sh, after
# qt.sh). This file, qt.sh, the toolchain file, the patches and the source versions make the
# cache key: a change here builds these libraries again into a new cache folder (Qt keeps its
# own, see qt.sh).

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

# libcurl for the mail: SMTP and SMTPS (and HTTP, see below), Windows' own TLS (Schannel, which checks
# certificates against Windows' store or the CA file the program names), zlib from MinGW.
# Static, so its users define CURL_STATICLIB and link the Windows libraries it calls.
build_curl() {
  fetch_source curl "$CURL_DEB_VERSION"
  local build="$WORK/curl"
  # HTTP stays: Debian's security fixes have the code SMTP shares with FTP and IMAP call into it.
  local disabled=(DICT FILE FTP GOPHER IMAP LDAP LDAPS MQTT POP3 RTSP SMB TELNET TFTP
    COOKIES ALTSVC HSTS DOH NETRC)
  local options=() feature
  for feature in "${disabled[@]}"; do options+=("-DCURL_DISABLE_$feature=ON"); done
  cmake_cross -S "$SOURCE_DIR" -B "$build" -DCMAKE_INSTALL_PREFIX="$WORK_PREFIX/deps" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_WINDOWS_SSPI=ON -DENABLE_UNICODE=ON \
    -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF \
    -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_ZLIB=ON "${options[@]}"
  cmake --build "$build" -j "$JOBS"
  cmake --install "$build" >/dev/null
  cat >"$WORK_PREFIX/deps/lib/pkgconfig/libcurl.pc" <<EOF
prefix=$WINDOWS_PREFIX/deps
Name: libcurl
Description: Library to transfer files (SMTP and SMTPS, Schannel)
Version: ${CURL_DEB_VERSION%%-*}
Cflags: -I\${prefix}/include -DCURL_STATICLIB
Libs: -L\${prefix}/lib -lcurl -lz -lws2_32 -lcrypt32 -lbcrypt -ladvapi32
EOF
}

# QtKeychain against the cross-built Qt, on Windows' Credential Manager: a DLL beside Qt's.
build_qtkeychain() {
  fetch_source qtkeychain "$KEYCHAIN_DEB_VERSION"
  local build="$WORK/qtkeychain"
  cmake_cross -S "$SOURCE_DIR" -B "$build" -DCMAKE_INSTALL_PREFIX="$WORK_PREFIX/deps" \
    -DCMAKE_PREFIX_PATH="$WINDOWS_QT" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR="$HOST_QT_CMAKE_DIR" \
    -DBUILD_WITH_QT6=ON -DBUILD_SHARED_LIBS=ON -DUSE_CREDENTIAL_STORE=ON \
    -DBUILD_TRANSLATIONS=OFF -DBUILD_TEST_APPLICATION=OFF
  cmake --build "$build" -j "$JOBS"
  cmake --install "$build" >/dev/null
}

# Builds what the cache lacks (Qt first, into its own folder); a build that stops half-way
# leaves nothing in the cache.
ensure_windows_libraries() {
  windows_cache_key
  ensure_windows_qt
  if [ -f "$WINDOWS_PREFIX/.complete" ]; then
    echo "Windows libraries: $WINDOWS_PREFIX (cached)"
    return 0
  fi
  echo "Windows libraries: building into $WINDOWS_PREFIX"
  WORK="$WINDOWS_PREFIX.work"
  # Built in place (the installed CMake files name their folder), marked complete at the end.
  WORK_PREFIX="$WINDOWS_PREFIX"
  rm -rf "$WORK" "$WINDOWS_PREFIX"
  mkdir -p "$WORK" "$WINDOWS_PREFIX/deps/lib/pkgconfig"
  local started=$SECONDS
  # SQLite's one large source compiles on a core of its own beside the rest.
  build_sqlite >"$WORK/sqlite.log" 2>&1 &
  local sqlite_job=$!
  build_libzip
  build_xlsxwriter
  build_curl
  build_qtkeychain
  build_gtest
  wait "$sqlite_job" || { cat "$WORK/sqlite.log"; return 1; }
  rm -rf "$WORK"
  touch "$WINDOWS_PREFIX/.complete"
  echo "Windows libraries built in $((SECONDS - started)) s"
}

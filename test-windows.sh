#!/usr/bin/env bash
# Builds CasovelOne and its tests for 64-bit Windows from Debian's archive alone and runs every
# test under Wine on the offscreen platform; non-zero when any test fails. The Windows
# libraries (Qt, SQLite, libzip, libxlsxwriter, GoogleTest) are built once into
# ~/.cache/casovelone-windows (see packaging/windows/windows_common.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$ROOT/scripts_common.sh"
source "$ROOT/packaging/windows/windows_common.sh"
install_windows_packages
ensure_windows_libraries

BUILD="$ROOT/build-windows"
build_windows_project "$BUILD" RelWithDebInfo \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$WINDOWS_DIR/wine_test.sh"

prepare_wine_prefix "$BUILD/wine"
cd "$BUILD"
ctest --output-on-failure --timeout 900 -j "$JOBS"

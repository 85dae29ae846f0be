#!/usr/bin/env bash
# Builds CasovelOne for 64-bit Windows in Release and makes its installer,
# build-windows-release/CasovelOne-<version>-setup.exe (NSIS, Greek and English).
# The program's folder holds exactly the DLLs and Qt plug-ins it loads: the plug-ins it needs
# and every DLL named in the import tables of the executable and of those plug-ins, followed
# to the end (as windeployqt does), taken from the cross-built Qt and the MinGW run-time;
# Windows' own DLLs stay out.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$ROOT/scripts_common.sh"
source "$ROOT/packaging/windows/windows_common.sh"
install_windows_packages
ensure_windows_libraries

BUILD="$ROOT/build-windows-release"
build_windows_project "$BUILD" Release -DCASOVEL_BUILD_TESTS=OFF
VERSION="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")"

STAGE="$BUILD/stage"
rm -rf "$STAGE"
cmake --install "$BUILD" --prefix "$STAGE" >/dev/null
"$TRIPLET-strip" "$STAGE/CasovelOne.exe"
deploy_windows_runtime "$STAGE" "$STAGE/CasovelOne.exe"

# The installer's file lists: what it installs is exactly what it removes again.
{
  (cd "$STAGE" && find . -type d ! -name . | sed 's|^\./||' | sort) | while read -r dir; do
    echo "CreateDirectory \"\$INSTDIR\\${dir//\//\\}\""
  done
  (cd "$STAGE" && find . -type f | sed 's|^\./||' | sort) | while read -r file; do
    echo "File \"/oname=${file//\//\\}\" \"$STAGE/$file\""
  done
} >"$BUILD/install_files.nsh"
{
  (cd "$STAGE" && find . -type f | sed 's|^\./||' | sort) | while read -r file; do
    echo "Delete \"\$INSTDIR\\${file//\//\\}\""
  done
  (cd "$STAGE" && find . -type d ! -name . | sed 's|^\./||' | sort -r) | while read -r dir; do
    echo "RMDir \"\$INSTDIR\\${dir//\//\\}\""
  done
} >"$BUILD/uninstall_files.nsh"

makensis -V2 -INPUTCHARSET UTF8 \
  -DVERSION="$VERSION" -DBUILD="$BUILD" -DICON="$ROOT/assets/app.ico" \
  -DOUTFILE="$BUILD/CasovelOne-$VERSION-setup.exe" "$WINDOWS_DIR/installer.nsi"
ls -l "$BUILD/CasovelOne-$VERSION-setup.exe"

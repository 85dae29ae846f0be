#!/usr/bin/env bash
# Installs what is missing, builds CasovelOne for release and makes its Debian package
# (build-release/package/casovelone_<version>_<arch>.deb).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$ROOT/scripts_common.sh"
install_packages
BUILD="$ROOT/build-release"
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCASOVEL_BUILD_TESTS=OFF -DCASOVEL_BUILD_BENCH=OFF "${launcher[@]}"
cmake --build "$BUILD" -j "$(nproc)" --target CasovelOne
(cd "$BUILD" && cpack -G DEB)
ls "$BUILD"/package/*.deb

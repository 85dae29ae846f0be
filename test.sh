#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test on the offscreen platform.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$ROOT/scripts_common.sh"
install_packages
build_project "$ROOT/build"
export QT_QPA_PLATFORM=offscreen
cd "$ROOT/build"
ctest --output-on-failure --timeout 600 -j "$(nproc)"

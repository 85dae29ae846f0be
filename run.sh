#!/usr/bin/env bash
# Installs what is missing, builds CasovelOne and starts it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$ROOT/scripts_common.sh"
install_packages
build_project "$ROOT/build"
exec "$ROOT/build/bin/CasovelOne" "$@"

#!/usr/bin/env bash
# Builds everything and runs one program (the main demo unless a name is given).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-tigerroom}
"$root/scripts/setup.sh"
exec "${DEMO3D_BUILD_DIR:-$root/build}/bin/$program"

#!/usr/bin/env bash
# Builds the programs, their data files and the mesh library (the target demo3d_programs:
# no tests, benchmarks, icons or web build; scripts/test.sh builds everything) into build/, then
# runs one program: tigerroom unless another is named.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/programs.sh"
readprograms
program=${1:-tigerroom}
if [[ " ${programs[*]} " != *" $program "* ]]; then
    echo "demo.sh: there is no program '$program'; the programs are: ${programs[*]}" >&2
    exit 2
fi
DEMO3D_TARGET=demo3d_programs "$root/scripts/setup.sh"
exec "${DEMO3D_BUILD_DIR:-$root/build}/bin/$program"

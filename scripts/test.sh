#!/usr/bin/env bash
# Sets up, builds and runs every test with ctest.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" test "$top/build"
ctest --test-dir "$top/build" --output-on-failure -j2 "$@"

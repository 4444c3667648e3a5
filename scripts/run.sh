#!/usr/bin/env bash
# Sets up, builds and starts Trevalo Quelvane.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" app "$top/build"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "$(uname)" != Darwin ]; then
  cat >&2 <<'MSG'
There is no display to open the window on (DISPLAY is not set).
Run this from a desktop session, or start a virtual one first, for example:
    Xvfb :99 -screen 0 1440x900x24 &  export DISPLAY=:99
The application is built at build/TrevaloQuelvane.app/Contents/MacOS/TrevaloQuelvane
MSG
  exit 2
fi
exec "$top/build/TrevaloQuelvane.app/Contents/MacOS/TrevaloQuelvane"

#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), configures
# (again after an install, so that CMake finds what was just installed) and builds
# incrementally: for "app" the application alone, for "test" everything.
# Usage: scripts/setup.sh [app|test] [build-dir]
set -euo pipefail
what=${1:-app}
top=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$top/build}

# qt6-wayland: Qt's platform for a Wayland session without X.
pkgs=(cmake ninja-build g++ qt6-base-dev libgl-dev ffmpeg fonts-dejavu-core qt6-wayland)
if [ "$what" = test ]; then
  pkgs+=(libssl-dev libbenchmark-dev libx11-dev libxdamage-dev xvfb xauth xdotool)
  # The Debian package's test: building it (dpkg-dev, file), checking it (lintian,
  # appstream, desktop-file-utils), reading the installed window's class and icon (xprop),
  # asking the desktop's MIME registry and launching the desktop entry (gio).
  pkgs+=(dpkg-dev file lintian appstream desktop-file-utils x11-utils libglib2.0-bin)
fi
# The interface font (Liberation Sans) and Qt's own translations (French dialogs), used at
# run time; for the tests, the desktop fonts they measure against and a window manager.
pkgs+=(fonts-liberation2 qt6-translations-l10n)
if [ "$what" = test ]; then
  pkgs+=(fonts-cantarell fonts-noto-core openbox)
  # A private session bus for the desktop notification and launcher tests.
  pkgs+=(dbus-daemon)
  # Dark desktops through Qt's GTK and qt6ct platform themes, and a Wayland compositor
  # (weston, headless) for a session on Wayland between X11 ones.
  pkgs+=(qt6-gtk-platformtheme qt6ct weston)
  # The accessibility bus and a reader of its tree (the screen reader's view), and the
  # clipboard read from outside the program.
  pkgs+=(at-spi2-core python3-pyatspi xclip)
fi

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A build folder configured by the app set-up before the test packages were there
# holds "not found" for them; configuring again searches anew.
# In CI a compiler warning fails the build.
werror=OFF
if [ "${CI:-}" = true ]; then werror=ON; fi
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" 2>/dev/null; }
configure=()
if [ ! -f "$build/CMakeCache.txt" ] || [ ${#missing[@]} -gt 0 ]; then
  configure=(-DTQ_WERROR=$werror)
fi
# The app set-up builds the application alone: a new build folder leaves the tests and
# benchmarks out, an existing one keeps what it has. The test set-up turns them on.
if [ "$what" = test ]; then
  if [ "$(cached TQ_BUILD_TESTS)" != ON ] || [ "$(cached TQ_BUILD_BENCH)" != ON ]; then
    configure=(-DTQ_WERROR=$werror -DTQ_BUILD_TESTS=ON -DTQ_BUILD_BENCH=ON)
  fi
elif [ ! -f "$build/CMakeCache.txt" ]; then
  configure+=(-DTQ_BUILD_TESTS=OFF -DTQ_BUILD_BENCH=OFF)
fi
if [ ${#configure[@]} -gt 0 ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${configure[@]}"
fi
if [ "$what" = test ]; then
  cmake --build "$build"
else
  cmake --build "$build" --target TrevaloQuelvane
fi

#!/usr/bin/env bash
# Renders the application icon's PNG sizes from its drawing (needs rsvg-convert, Debian
# librsvg2-bin). The PNGs are kept in the repository, so that a build needs no renderer.
set -euo pipefail
icons=$(cd "$(dirname "$0")/../app/icons" && pwd)
for size in 48 128 256; do
    rsvg-convert -w "$size" -h "$size" "$icons/trevalo-quelvane.svg" \
        -o "$icons/trevalo-quelvane-$size.png"
done

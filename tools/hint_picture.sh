#!/usr/bin/env bash
# Draws the console's hint picture, without words so that it serves both languages:
# Resources/img.png (127 x 100) and Resources/img@2x.png (254 x 200, for screens of scale
# above 1), the same drawing at both sizes. Needs ImageMagick's convert.
#
#     bash tools/hint_picture.sh
set -euo pipefail
resources=$(cd "$(dirname "$0")/../Resources" && pwd)

draw() { # draw <scale> <file>
    local scale=$1
    # A dashed drop zone; a film frame with its sprocket holes and a play sign; an arrow down
    # into a tray. Coordinates are those of the 127 x 100 picture.
    convert -size $((127 * scale))x$((100 * scale)) xc:black -draw "
      affine $scale,0,0,$scale,0,0
      fill none stroke '#8c8c8c' stroke-width 1.5 stroke-dasharray 5 3
      roundrectangle 5.5,5.5 121.5,94.5 9,9
      stroke-dasharray
      fill '#b4b4b4' stroke none
      roundrectangle 42,14 85,42 3,3
      fill black
      rectangle 45,16.5 48,19.5 rectangle 51,16.5 54,19.5 rectangle 57,16.5 60,19.5
      rectangle 63,16.5 66,19.5 rectangle 69,16.5 72,19.5 rectangle 75,16.5 78,19.5
      rectangle 81,16.5 84,19.5
      rectangle 45,36.5 48,39.5 rectangle 51,36.5 54,39.5 rectangle 57,36.5 60,39.5
      rectangle 63,36.5 66,39.5 rectangle 69,36.5 72,39.5 rectangle 75,36.5 78,39.5
      rectangle 81,36.5 84,39.5
      fill '#3c3c3c' rectangle 47,22 80,34
      fill white polygon 59,23.5 59,32.5 67,28
      rectangle 60,47 67,62
      polygon 52,61 75,61 63.5,73
      fill none stroke white stroke-width 3 stroke-linejoin round
      polyline 41,69 41,82 86,82 86,69
    " -depth 8 -strip "$2"
}

draw 1 "$resources/img.png"
draw 2 "$resources/img@2x.png"

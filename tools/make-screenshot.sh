#!/usr/bin/env bash
# Makes docs/screenshot.png: the editor with a small generated project, in
# English and the dark theme, 1440 x 900, through the program's screenshot
# mode under a private X server. Run from anywhere after building:
#
#   tools/make-screenshot.sh [BUILD_DIR] [OUTPUT.png]
#
# Settings, caches and autosaves go to a temporary home, so the user's own
# are neither read nor changed.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
output="$(realpath -m "${2:-$repo/docs/screenshot.png}")"
program="$build/app/dizuvadad-studio"
maker="$build/tools/vvs-sample-project"
for f in "$program" "$maker"; do
    [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config/DizuVadad" "$work/data" "$work/cache" "$work/media"

ff() { ffmpeg -nostdin -y -v error "$@"; }
ff -f lavfi -i "testsrc2=size=640x360:rate=30" -f lavfi -i "sine=frequency=330:sample_rate=48000" \
    -t 6 -c:v libx264 -pix_fmt yuv420p -c:a aac "$work/media/Harbour walk.mp4"
ff -f lavfi -i "mandelbrot=size=640x360:rate=30" -t 5 -c:v libx264 -pix_fmt yuv420p "$work/media/Night sky.mp4"
ff -f lavfi -i "smptehdbars=size=640x360:rate=30" -t 4 -c:v libx264 -pix_fmt yuv420p "$work/media/Bars.mp4"
ff -f lavfi -i "sine=frequency=220:sample_rate=48000" -t 12 -c:a aac "$work/media/Theme music.m4a"
ff -f lavfi -i "gradients=size=640x360:seed=7" -frames:v 1 "$work/media/Title card.png"

"$maker" "$work/Holiday film.vvp" --clips 5 --seconds 4 \
    "$work/media/Harbour walk.mp4" "$work/media/Night sky.mp4" "$work/media/Title card.png" \
    "$work/media/Bars.mp4" "$work/media/Theme music.m4a"

# English, dark theme, no welcome dialog.
cat > "$work/config/DizuVadad/DizuVadad Studio.conf" <<CONF
[ui]
language=en
theme=dark
showWelcome=false
CONF

mkdir -p "$(dirname "$output")"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
VVS_SCREENSHOT="$output" VVS_SCREENSHOT_SIZE=1440x900 VVS_SCREENSHOT_DELAY_MS=2500 \
    xvfb-run -a -s "-screen 0 1600x1000x24" "$program" "$work/Holiday film.vvp"
echo "wrote $output"

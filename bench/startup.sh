#!/usr/bin/env bash
# Start-up with a large project: the time from starting the program with a
# project on the command line to its window being shown and saved by the
# screenshot mode (which then quits), and the most memory it held. The same
# run with an empty project and a 10-clip one give the base for the ratios.
#
#   bench/startup.sh [BUILD_DIR] [RUNS]
#
# Runs under a private X server with a private home; needs xvfb-run, bc and
# GNU time (/usr/bin/time).
set -euo pipefail

# The whole script runs under one private X server.
if [ -z "${VVS_BENCH_IN_XVFB:-}" ]; then
    VVS_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
runs="${2:-5}"
program="$build/app/dizuvadad-studio"
maker="$build/tools/vvs-sample-project"
for f in "$program" "$maker"; do
    [ -x "$f" ] || { echo "missing $f: build first" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config/DizuVadad" "$work/data" "$work/cache" "$work/media"
ff() { ffmpeg -nostdin -y -v error "$@"; }
ff -f lavfi -i "testsrc2=size=320x180:rate=30" -f lavfi -i "sine=sample_rate=48000" -t 10 \
    -c:v libx264 -pix_fmt yuv420p -c:a aac "$work/media/a.mp4"
ff -f lavfi -i "mandelbrot=size=320x180:rate=30" -t 10 -c:v libx264 -pix_fmt yuv420p "$work/media/b.mp4"
ff -f lavfi -i "sine=frequency=220:sample_rate=48000" -t 30 -c:a aac "$work/media/c.m4a"
media=("$work/media/a.mp4" "$work/media/b.mp4" "$work/media/c.m4a")

"$maker" "$work/empty.vvp" --clips 0 "${media[@]}"
"$maker" "$work/ten.vvp" --clips 10 --seconds 2 "${media[@]}"
"$maker" "$work/thousand.vvp" --clips 1000 --seconds 2 "${media[@]}"
printf '[ui]\nlanguage=en\nshowWelcome=false\n' > "$work/config/DizuVadad/DizuVadad Studio.conf"

# One start: "<seconds> <max RSS in KiB>".
start_once() {
    rm -rf "$work/data/"* "$work/shot.png"*
    HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
    VVS_SCREENSHOT="$work/shot.png" \
        /usr/bin/time -f "%e %M" -o "$work/time.txt" "$program" "$1" >/dev/null 2>&1
    [ -s "$work/shot.png" ] || { echo "no picture for $1" >&2; exit 1; }
    cat "$work/time.txt"
}

# The median of RUNS starts, after one warm-up start.
measure() {
    start_once "$1" >/dev/null
    for _ in $(seq "$runs"); do start_once "$1"; done | sort -n | awk '{ t[NR] = $1; m[NR] = $2 }
        END { i = int((NR + 1) / 2); printf "%.3f %d\n", t[i], m[i] }'
}

read -r t0 m0 < <(measure "$work/empty.vvp")
read -r t1 m1 < <(measure "$work/ten.vvp")
read -r t2 m2 < <(measure "$work/thousand.vvp")
# The screenshot mode waits a fixed 800 ms after showing the window before it
# captures and quits; "shown s" leaves that wait out, and the ratio compares
# those times.
wait_s=0.8
row() {
    local shown
    shown="$(echo "$2-$wait_s" | bc -l)"
    printf "%-12s %9.3f %9.3f %11.1f %7.2f\n" "$1" "$2" "$shown" "$(echo "$3/1024" | bc -l)" \
        "$(echo "$shown/($t0-$wait_s)" | bc -l)"
}
printf "%-12s %9s %9s %11s %7s\n" project "to exit s" "shown s" "memory MiB" "time ×"
row empty "$t0" "$m0"
row "10 clips" "$t1" "$m1"
row "1,000 clips" "$t2" "$m2"

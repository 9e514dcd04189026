#!/usr/bin/env bash
# Runs one test executable with its own HOME, XDG folders and display.
#   run-isolated.sh [--pulse] offscreen|display <executable> [args...]
# --pulse starts a private PulseAudio server for the test (a null output
# "vvs_null" and a 440 Hz sine source "vvs_sine", the default input) and
# stops it when the test ends.
set -eu
pulse=no
if [ "$1" = --pulse ]; then
    pulse=yes
    shift
fi
mode=$1; shift
root=$(mktemp -d "${TMPDIR:-/tmp}/vvs-test.XXXXXX")
pulse_pid=
cleanup() {
    if [ -n "$pulse_pid" ]; then
        kill "$pulse_pid" 2>/dev/null || true
        wait "$pulse_pid" 2>/dev/null || true
    fi
    rm -rf "$root"
}
trap cleanup EXIT
mkdir -p "$root/home" "$root/config" "$root/cache" "$root/data" "$root/runtime"
chmod 700 "$root/runtime"
export HOME="$root/home"
export XDG_CONFIG_HOME="$root/config"
export XDG_CACHE_HOME="$root/cache"
export XDG_DATA_HOME="$root/data"
export XDG_RUNTIME_DIR="$root/runtime"
export TMPDIR="$root"
# A session bus of the user's must not answer the tests (theme portal).
export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/runtime/no-bus"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
if [ "$pulse" = yes ]; then
    # Found by clients through XDG_RUNTIME_DIR/pulse/native.
    pulseaudio -n --daemonize=no --use-pid-file=no --exit-idle-time=-1 --disallow-exit \
        --log-target=stderr --log-level=error \
        -L module-native-protocol-unix \
        -L "module-null-sink sink_name=vvs_null" \
        -L "module-sine-source source_name=vvs_sine frequency=440" \
        2> >(grep -v "not intended to be run as root" >&2) &
    pulse_pid=$!
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.05
    done
    pactl set-default-source vvs_sine
fi
if [ "$mode" = display ]; then
    export QT_QPA_PLATFORM=xcb
    xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$@"
    exit $?
fi
export QT_QPA_PLATFORM=offscreen
"$@"

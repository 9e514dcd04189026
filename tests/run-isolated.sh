#!/usr/bin/env bash
# Runs one test executable with its own HOME, XDG folders and display.
#   run-isolated.sh offscreen|display <executable> [args...]
set -eu
mode=$1; shift
root=$(mktemp -d "${TMPDIR:-/tmp}/vvs-test.XXXXXX")
trap 'rm -rf "$root"' EXIT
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
if [ "$mode" = display ]; then
    export QT_QPA_PLATFORM=xcb
    xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$@"
    exit $?
fi
export QT_QPA_PLATFORM=offscreen
"$@"

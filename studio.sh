#!/usr/bin/env bash
# One entry point for setting up, building, running and testing.
#   ./studio.sh run    install what is missing, build, start the editor
#   ./studio.sh test   install what is missing, build, run every test
set -euo pipefail
cd "$(dirname "$0")"

packages=(
    qt6-base-dev qt6-multimedia-dev libgl-dev ffmpeg
    xvfb xauth ninja-build cmake g++ pkg-config
    libfontconfig-dev fonts-noto-cjk fonts-dejavu-core
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
    gstreamer1.0-pulseaudio pulseaudio pulseaudio-utils
    libbenchmark-dev dbus
)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

build() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build --parallel
}

case "${1:-}" in
    run)
        install_missing
        build
        exec ./build/app/dizuvadad-studio "${@:2}"
        ;;
    test)
        install_missing
        build
        ctest --test-dir build --output-on-failure --parallel "$(nproc)"
        ;;
    *)
        echo "usage: $0 run|test" >&2
        exit 2
        ;;
esac

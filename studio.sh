#!/usr/bin/env bash
# One entry point for setting up, building, running and testing.
#   ./studio.sh run    install what is missing, build the editor alone, start it
#   ./studio.sh test   install what is missing, build, run every test and
#                      every fuzz target (seeds, then new inputs for a while)
set -euo pipefail
cd "$(dirname "$0")"

packages=(
    qt6-base-dev qt6-multimedia-dev qt6-translations-l10n libgl-dev ffmpeg
    xvfb xauth xdotool ninja-build cmake g++ pkg-config
    libfontconfig-dev fonts-noto-cjk fonts-dejavu-core fonts-symbola
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
    gstreamer1.0-pulseaudio pulseaudio pulseaudio-utils
    libbenchmark-dev dbus
    clang-16 libclang-rt-16-dev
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

# With target names, only those and what they need; without, everything
# (every test and benchmark too).
build() {
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
    if [ $# -gt 0 ]; then
        cmake --build build --parallel --target "$@"
    else
        cmake --build build --parallel
    fi
}

# The fuzz targets with only the libraries they read through, in their own
# tree: clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
build_fuzz() {
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 \
        -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g" \
        -DVVS_BUILD_WIDGETS=OFF -DVVS_BUILD_FUZZERS=ON "${launcher[@]}"
    cmake --build build-fuzz --parallel
}

case "${1:-}" in
    run)
        install_missing
        build dizuvadad-studio
        exec ./build/app/dizuvadad-studio "${@:2}"
        ;;
    test)
        install_missing
        build
        build_fuzz
        status=0
        ctest --test-dir build --output-on-failure --parallel "$(nproc)" || status=1
        ctest --test-dir build-fuzz --output-on-failure --parallel "$(nproc)" || status=1
        cat build-fuzz/fuzz/work/*/summary.txt 2>/dev/null || true
        exit $status
        ;;
    *)
        echo "usage: $0 run|test" >&2
        exit 2
        ;;
esac

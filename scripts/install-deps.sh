#!/usr/bin/env bash
# Installs, from Debian's packages, everything the build, the program and the tests need.
# Quick when all is present, so ./run and ./test call it every time.
set -euo pipefail

packages=(
    # build
    g++ cmake ninja-build pkg-config git clang-format
    # program
    qt6-base-dev libgl-dev libqt6sql6-sqlite libpugixml-dev libzip-dev libpng-dev libjpeg-dev zlib1g-dev
    libpsl-dev libxcb1-dev libxcb-keysyms1-dev libx11-dev chromium fonts-liberation
    # tests and benchmarks
    libgtest-dev libgmock-dev googletest libbenchmark-dev libssl-dev xvfb xauth libxcb-xtest0-dev unzip
    # launcher files, the MIME association and the reports' PDF documents, checked with the desktop's own tools
    desktop-file-utils xdg-utils shared-mime-info poppler-utils
    # the real program under a desktop of its own: a window manager and a window finder
    openbox xdotool
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/bin/sh
# Installs the Debian 12 packages the build, the tests and the tools need, only those missing.
set -eu

packages="build-essential cmake ninja-build pkg-config ccache git
juce-modules-source lv2-dev
libflac-dev libvorbis-dev libogg-dev libasound2-dev libjack-jackd2-dev
libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
libjpeg-dev libpng-dev
libgtest-dev googletest libbenchmark-dev
xvfb xauth fonts-dejavu-core
g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev wine64"

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $package"
    fi
done

# The embedded typefaces come from the npm registry; any Node.js with npm will do.
if ! command -v npm >/dev/null 2>&1; then
    missing="$missing nodejs npm"
fi

if [ -z "$missing" ]; then
    echo "deps: all packages present"
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

echo "deps: installing$missing"
$sudo apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing

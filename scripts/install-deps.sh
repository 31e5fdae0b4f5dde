#!/bin/sh
# Installs the Debian 12 packages of a tier, only those missing:
#   build  what `make run` and `make check` need: compilers, JUCE, the libraries, googletest;
#   test   the build's, and what `make test` runs besides: the virtual display and the tools that
#          drive it, the hosts (Audacity, Ardour, jalv, JACK, PipeWire with WirePlumber and its
#          PulseAudio and JACK sides, D-Bus), valgrind, gdb, mingw-w64 and Wine,
#          the packaging tools, the format checkers, and what the validators beside the project
#          need (libelf1, lilv), GNU parallel for the renderer's many-machines recipe, so that no
#          test is left out.
#
#   scripts/install-deps.sh [build|test]     (test when not given)
set -eu

tier="${1:-test}"

build_packages="build-essential cmake ninja-build pkg-config ccache git
juce-modules-source dpf-source lv2-dev liblilv-dev
libflac-dev libvorbis-dev libogg-dev libsndfile1-dev libasound2-dev libjack-jackd2-dev
libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
libjpeg-dev libpng-dev
libgtest-dev googletest libbenchmark-dev"

test_packages="lilv-utils
xvfb xauth x11-utils xdotool imagemagick fonts-dejavu-core valgrind audacity ardour openbox python3 gdb jalv jackd2
g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev wine64
dpkg-dev lintian nsis zip
clang-format clang-tidy libelf1 liblilv-0-0 parallel
pipewire pipewire-bin wireplumber pipewire-pulse pipewire-jack pulseaudio-utils dbus dbus-daemon systemd"

case "$tier" in
    build) packages="$build_packages" ;;
    test) packages="$build_packages $test_packages" ;;
    *)
        echo "usage: $0 [build|test]" >&2
        exit 2
        ;;
esac

# How long to wait for another package manager (often a fresh machine's automatic updates).
lock_wait_seconds="${HUSHWELL_APT_LOCK_WAIT:-300}"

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
    echo "deps: all packages of the $tier tier present"
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

# Runs apt-get; while another process holds the package lock, says so and tries again every
# 10 s, up to lock_wait_seconds, then fails with a clear message.
apt_get() {
    output=$(mktemp)
    waited=0
    while :; do
        # Shown as it comes (installing takes minutes) and kept to look for the lock message.
        {
            code=0
            $sudo env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>&1 || code=$?
            echo "$code" >"$output.status"
        } | tee "$output"
        status=$(cat "$output.status")
        if [ "$status" -eq 0 ] || ! grep -q -e "Could not get lock" -e "Unable to lock" \
            -e "Unable to acquire the dpkg frontend lock" "$output"; then
            rm -f "$output" "$output.status"
            return "$status"
        fi
        holder=$(sed -n 's/.*It is held by process \([0-9]*\)\(.*\)$/process \1\2/p' "$output" | head -n 1)
        if [ "$waited" -ge "$lock_wait_seconds" ]; then
            rm -f "$output" "$output.status"
            echo "deps: another package manager (${holder:-unknown process}) still holds the apt/dpkg lock after ${waited} s." >&2
            echo "deps: let it finish (or stop it), then run this again." >&2
            return 1
        fi
        echo "deps: waiting for another package manager to finish (${holder:-apt/dpkg lock held}); ${waited} s of up to ${lock_wait_seconds} s"
        sleep 10
        waited=$((waited + 10))
    done
}

echo "deps ($tier tier): installing$missing"
apt_get update -qq
# shellcheck disable=SC2086
apt_get install -y -qq --no-install-recommends $missing

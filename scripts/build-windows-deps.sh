#!/bin/sh
# Builds libpng and libjpeg as static libraries for 64-bit Windows (mingw-w64) from Debian's own
# source packages: Debian's JUCE expects the system's image codecs, and mingw has none of them.
#
#   scripts/build-windows-deps.sh BUILD_DIR TOOLCHAIN_FILE
#
# Installs into BUILD_DIR/deps/prefix (include/, lib/). The sources are fetched once with
# `apt-get source --download-only` through a private source list (the system's apt configuration
# is left alone), checked against the pinned checksums and kept in BUILD_DIR/deps/sources.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR TOOLCHAIN_FILE" >&2
    exit 2
fi

build_dir=$(mkdir -p "$1" && cd "$1" && pwd)
toolchain=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
deps="$build_dir/deps"
prefix="$deps/prefix"
sources="$deps/sources"
stamp="$prefix/.complete"

# Pinned source packages: name, version, and the SHA-256 of each file apt fetches.
png_package=libpng1.6
png_version=1.6.39-2+deb12u5
png_files="
libpng1.6_1.6.39.orig.tar.gz a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441
libpng1.6_1.6.39-2+deb12u5.debian.tar.xz ab14906eda9fddf14cbb1e589b9ba7439c22e233dc3c5e3cf9356c9625565a82
"
jpeg_package=libjpeg-turbo
jpeg_version=1:2.1.5-2
jpeg_files="
libjpeg-turbo_2.1.5.orig.tar.gz 254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c
libjpeg-turbo_2.1.5-2.debian.tar.xz cdb2433c2f7101345c1ffa14efb943787c675b86354691a32490845fe4bc9237
"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$png_version $jpeg_version" ]; then
    echo "windows-deps: libpng $png_version and libjpeg-turbo $jpeg_version already built in $prefix"
    exit 0
fi

for tool in x86_64-w64-mingw32-gcc-posix cmake ninja patch apt-get; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "windows-deps: $tool is missing (run scripts/install-deps.sh)" >&2
        exit 1
    fi
done
if [ ! -f /usr/x86_64-w64-mingw32/include/zlib.h ]; then
    echo "windows-deps: zlib for mingw is missing (package libz-mingw-w64-dev)" >&2
    exit 1
fi

# A private apt state that knows Debian's source indexes; signatures are checked as usual.
apt_dir="$deps/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$sources"
cat > "$apt_dir/sources.list" <<EOF
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian-security bookworm-security main
EOF
apt_options="-o Dir::Etc::SourceList=$apt_dir/sources.list -o Dir::Etc::SourceParts=$apt_dir/none
 -o Dir::State::Lists=$apt_dir/lists -o Dir::Cache=$apt_dir/cache -o Debug::NoLocking=1
 -o APT::Sandbox::User=root"

checksums_ok() # file list (name sha256 pairs)
{
    echo "$1" | while read -r name sum; do
        [ -n "$name" ] || continue
        [ -f "$sources/$name" ] || return 1
        echo "$sum  $sources/$name" | sha256sum -c --status - || return 1
    done
}

fetch() # package version files
{
    if checksums_ok "$3"; then
        return 0
    fi
    if [ ! -f "$apt_dir/lists/.updated" ]; then
        echo "windows-deps: reading Debian's source indexes"
        # shellcheck disable=SC2086
        apt-get $apt_options -qq update
        touch "$apt_dir/lists/.updated"
    fi
    echo "windows-deps: fetching the source package $1 $2"
    # shellcheck disable=SC2086
    (cd "$sources" && apt-get $apt_options -qq source --download-only "$1=$2")
    echo "$3" | while read -r name sum; do
        [ -n "$name" ] || continue
        if ! echo "$sum  $sources/$name" | sha256sum -c --status -; then
            echo "windows-deps: checksum mismatch for $name (expected $sum)" >&2
            exit 1
        fi
    done
}

unpack() # orig-tarball debian-tarball folder: upstream source with Debian's patches applied
{
    rm -rf "$3"
    mkdir -p "$3"
    tar -xzf "$sources/$1" -C "$3" --strip-components=1
    tar -xJf "$sources/$2" -C "$3"
    if [ -f "$3/debian/patches/series" ]; then
        grep -v '^[[:space:]]*\(#\|$\)' "$3/debian/patches/series" | while read -r patch_name _; do
            patch -s -p1 -d "$3" < "$3/debian/patches/$patch_name"
        done
    fi
}

logged() # log-file command...: runs the command quietly, shows the log's end if it fails
{
    log=$1
    shift
    if ! "$@" > "$log" 2>&1; then
        tail -n 30 "$log" >&2
        echo "windows-deps: failed: $* (log: $log)" >&2
        exit 1
    fi
}

fetch "$png_package" "$png_version" "$png_files"
fetch "$jpeg_package" "$jpeg_version" "$jpeg_files"

work="$deps/work"
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib" "$work"

echo "windows-deps: building libjpeg-turbo (static, no SIMD: no assembler needed)"
unpack libjpeg-turbo_2.1.5.orig.tar.gz libjpeg-turbo_2.1.5-2.debian.tar.xz "$work/jpeg"
logged "$work/jpeg-configure.log" cmake -Wno-dev -S "$work/jpeg" -B "$work/jpeg-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DWITH_JPEG8=OFF
logged "$work/jpeg-build.log" cmake --build "$work/jpeg-build" --target jpeg-static
cp "$work/jpeg-build/libjpeg.a" "$prefix/lib/libjpeg.a"
cp "$work/jpeg/jpeglib.h" "$work/jpeg/jmorecfg.h" "$work/jpeg/jerror.h" "$work/jpeg/jpegint.h" "$prefix/include/"
# JUCE includes jpeglib.h inside a namespace of its own after windows.h and then names that
# namespace's `boolean`; the header skips its typedef when rpcndr.h came first. Both are unsigned char.
sed 's|^#ifndef __RPCNDR_H__ .*|#if 1 /* also after rpcndr.h, same type; JUCE needs it in its namespace */|' \
    "$work/jpeg-build/jconfig.h" > "$prefix/include/jconfig.h"
grep -q '^#if 1 /\* also after rpcndr.h' "$prefix/include/jconfig.h"

echo "windows-deps: building libpng (static)"
unpack libpng1.6_1.6.39.orig.tar.gz libpng1.6_1.6.39-2+deb12u5.debian.tar.xz "$work/png"
logged "$work/png-configure.log" cmake -Wno-dev -S "$work/png" -B "$work/png-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF
logged "$work/png-build.log" cmake --build "$work/png-build" --target png_static
cp "$work/png-build/libpng16.a" "$prefix/lib/libpng.a"
cp "$work/png/png.h" "$work/png/pngconf.h" "$work/png-build/pnglibconf.h" "$prefix/include/"

echo "$png_version $jpeg_version" > "$stamp"
echo "windows-deps: libpng $png_version and libjpeg-turbo $jpeg_version built into $prefix"

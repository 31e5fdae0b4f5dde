#!/bin/sh
# Makes the release set from binaries that are already built (it builds nothing):
#
#   scripts/make-packages.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR OUT_DIR
#
# Writes into OUT_DIR, with the version of CMakeLists.txt in every name:
#   hushwell-<version>-linux-x86_64.tar.gz   the plug-ins and programs with install.sh/uninstall.sh
#   hushwell_<version>_amd64.deb             the Debian package
#   hushwell-<version>-windows-x64.zip       the Windows VST3 bundle and CLAP
#   hushwell-<version>-windows-x64-setup.exe the Windows installer (NSIS)
#   SHA256SUMS
#
# The same build packaged twice gives the same bytes: every time stamp is SOURCE_DATE_EPOCH (when
# unset, the time of the last commit), entries are sorted, owners are root, and nothing names the
# user or the machine.
set -eu

if [ $# -ne 3 ]; then
    echo "usage: $0 LINUX_BUILD_DIR WINDOWS_BUILD_DIR OUT_DIR" >&2
    exit 2
fi

fail() { echo "packages: $*" >&2; exit 1; }

source_dir=$(cd "$(dirname "$0")/.." && pwd)
linux_build=$(cd "$1" && pwd) || fail "no Linux build folder $1"
windows_build=$(cd "$2" && pwd) || fail "no Windows build folder $2"
mkdir -p "$3"
out=$(cd "$3" && pwd)
build_type=${BUILD_TYPE:-Release}

for tool in dpkg-deb dpkg-shlibdeps makensis zip strip objdump gzip sha256sum; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (run scripts/install-deps.sh)"
done

[ -f "$linux_build/release.env" ] || fail "$linux_build/release.env is missing: configure the Linux build first"
[ -f "$windows_build/release.env" ] || fail "$windows_build/release.env is missing: configure the Windows build first"
# shellcheck disable=SC1091
. "$windows_build/release.env"
windows_version=$HUSHWELL_VERSION
# shellcheck disable=SC1091
. "$linux_build/release.env"
version=$HUSHWELL_VERSION
[ "$windows_version" = "$version" ] ||
    fail "the Windows build is version $windows_version, the Linux build $version: build both from the same tree"
newest=$(sed -n 's/^## \[\([^]]*\)\] - .*/\1/p' "$source_dir/CHANGELOG.md" | head -n 1)
[ "$newest" = "$version" ] || fail "CHANGELOG.md's newest release is ${newest:-none}, the build's version $version"

linux_artefacts=$linux_build/Hushwell_artefacts/$build_type
vst3=$linux_artefacts/VST3/Hushwell.vst3
lv2=$linux_artefacts/LV2/Hushwell.lv2
standalone=$linux_artefacts/Standalone/Hushwell
clap=$linux_artefacts/CLAP/Hushwell.clap
render=$linux_build/tools/render/hushwell-render
microphone=$source_dir/packaging/pipewire
microphone_presets=$linux_build/microphone/microphone-presets.tsv
windows_vst3=$windows_build/Hushwell_artefacts/$build_type/VST3/Hushwell.vst3
windows_clap=$windows_build/Hushwell_artefacts/$build_type/CLAP/Hushwell.clap
for built in "$vst3/Contents/x86_64-linux/Hushwell.so" "$lv2/libHushwell.so" "$lv2/dsp.ttl" "$lv2/presets.ttl" "$clap" \
    "$standalone" "$render" "$microphone_presets" \
    "$windows_vst3/Contents/x86_64-win/Hushwell.vst3" "$windows_clap"; do
    [ -f "$built" ] || fail "$built is missing: build it first (make dist does)"
done

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || stat -c %Y "$source_dir/CMakeLists.txt")
fi
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C
umask 022

work=$(mktemp -d "$out/.packaging.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The oldest glibc the Linux binaries run on: the highest symbol version they import.
glibc=$(objdump -T "$vst3/Contents/x86_64-linux/Hushwell.so" "$lv2/libHushwell.so" "$clap" "$standalone" "$render" |
    sed -n 's/.*GLIBC_\([0-9][0-9.]*\).*/\1/p' | sort -t. -k1,1n -k2,2n -k3,3n | tail -n 1)

# Copies a text file with the product's facts filled in.
fill() # template output
{
    sed -e "s|@VERSION@|$version|g" -e "s|@COMPANY@|$HUSHWELL_COMPANY|g" -e "s|@WEBSITE@|$HUSHWELL_WEBSITE|g" \
        -e "s|@SUPPORT_EMAIL@|$HUSHWELL_SUPPORT_EMAIL|g" -e "s|@LV2_URI@|$HUSHWELL_LV2_URI|g" -e "s|@CLAP_ID@|$HUSHWELL_CLAP_ID|g" -e "s|@GLIBC@|$glibc|g" \
        -e "s|@DATE@|$(date -u -d "@$SOURCE_DATE_EPOCH" -R)|g" "$1" > "$2"
}

# Plain modes and the fixed time stamp on everything below a folder.
settle() # folder
{
    find "$1" -type d -exec chmod 755 {} +
    find "$1" -type f -exec chmod 644 {} +
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# The Linux binaries without their symbol tables (the exported entry points stay).
copy_stripped() # source target mode
{
    cp "$1" "$2"
    strip --strip-unneeded --remove-section=.comment "$2"
    chmod "$3" "$2"
}

copy_linux_bundles() # target-folder-for-vst3 target-folder-for-lv2 target-folder-for-clap
{
    cp -R "$vst3" "$1/"
    copy_stripped "$vst3/Contents/x86_64-linux/Hushwell.so" "$1/Hushwell.vst3/Contents/x86_64-linux/Hushwell.so" 644
    cp -R "$lv2" "$2/"
    copy_stripped "$lv2/libHushwell.so" "$2/Hushwell.lv2/libHushwell.so" 644
    copy_stripped "$clap" "$3/Hushwell.clap" 644
}

echo "packages: Hushwell $version, time stamps $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC'), into $out"

# --- the archive for any Linux ---------------------------------------------------------------------
tar_name=hushwell-$version-linux-x86_64
tar_root=$work/$tar_name
mkdir -p "$tar_root/man"
copy_linux_bundles "$tar_root" "$tar_root" "$tar_root"
mkdir -p "$tar_root/microphone"
cp "$microphone/hushwell-microphone" "$microphone/hushwell-microphone.conf" "$microphone/hushwell-microphone.service" \
    "$microphone_presets" "$tar_root/microphone/"
fill "$source_dir/packaging/linux/README" "$tar_root/README"
cp "$source_dir/LICENSE" "$source_dir/assets/fonts/OFL-Inter.txt" "$source_dir/assets/fonts/OFL-HankenGrotesk.txt" "$tar_root/"
for page in Hushwell.1 hushwell-render.1 hushwell-microphone.1; do
    fill "$source_dir/packaging/man/$page" "$tar_root/man/$page"
done
settle "$tar_root"
copy_stripped "$standalone" "$tar_root/Hushwell" 755
copy_stripped "$render" "$tar_root/hushwell-render" 755
cp "$source_dir/packaging/linux/install.sh" "$source_dir/packaging/linux/uninstall.sh" \
    "$source_dir/packaging/linux/places.sh" "$tar_root/"
chmod 755 "$tar_root/install.sh" "$tar_root/uninstall.sh" "$tar_root/Hushwell" "$tar_root/hushwell-render" \
    "$tar_root/microphone/hushwell-microphone"
find "$tar_root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --format=gnu \
    -C "$work" -cf - "$tar_name" | gzip -9n > "$out/$tar_name.tar.gz"

# --- the Debian package ----------------------------------------------------------------------------
deb_root=$work/deb
doc=$deb_root/usr/share/doc/hushwell
mkdir -p "$deb_root/DEBIAN" "$deb_root/usr/bin" "$deb_root/usr/lib/vst3" "$deb_root/usr/lib/lv2" "$deb_root/usr/lib/clap" \
    "$deb_root/usr/share/man/man1" "$deb_root/usr/share/applications" "$deb_root/usr/share/icons/hicolor/scalable/apps" "$doc" \
    "$deb_root/usr/share/hushwell" "$deb_root/usr/share/pipewire" "$deb_root/usr/lib/systemd/user"
copy_linux_bundles "$deb_root/usr/lib/vst3" "$deb_root/usr/lib/lv2" "$deb_root/usr/lib/clap"
# The PipeWire microphone: PipeWire finds the chain's config by name in /usr/share/pipewire (a
# user's own settings in ~/.config/pipewire come first); hushwell-microphone writes those from
# the copy and the preset table in /usr/share/hushwell.
cp "$microphone/hushwell-microphone.conf" "$microphone_presets" "$deb_root/usr/share/hushwell/"
cp "$microphone/hushwell-microphone.conf" "$deb_root/usr/share/pipewire/"
cp "$microphone/hushwell-microphone.service" "$deb_root/usr/lib/systemd/user/"
for page in Hushwell.1 hushwell-render.1 hushwell-microphone.1; do
    fill "$source_dir/packaging/man/$page" "$work/$page"
    gzip -9n < "$work/$page" > "$deb_root/usr/share/man/man1/$page.gz"
done
cp "$source_dir/packaging/linux/hushwell.desktop" "$deb_root/usr/share/applications/"
cp "$source_dir/packaging/linux/hushwell.svg" "$deb_root/usr/share/icons/hicolor/scalable/apps/"
fill "$source_dir/packaging/debian/copyright" "$doc/copyright"
# The typefaces' licence as a stand-alone paragraph: each line indented, blank lines as " .".
sed -n '/^This Font Software is licensed/,$p' "$source_dir/assets/fonts/OFL-Inter.txt" |
    sed -e 's/[[:space:]]*$//' -e 's/^$/./' -e 's/^/ /' >> "$doc/copyright"
sh "$source_dir/scripts/changelog-to-debian.sh" "$source_dir/CHANGELOG.md" hushwell \
    "$HUSHWELL_COMPANY <$HUSHWELL_SUPPORT_EMAIL>" > "$work/changelog"
gzip -9n < "$work/changelog" > "$doc/changelog.gz"
settle "$deb_root"
copy_stripped "$standalone" "$deb_root/usr/bin/Hushwell" 755
copy_stripped "$render" "$deb_root/usr/bin/hushwell-render" 755
install -m 755 "$microphone/hushwell-microphone" "$deb_root/usr/bin/hushwell-microphone"

# Dependencies as Debian computes them from the binaries' needs.
mkdir -p "$work/shlibs/debian"
printf 'Source: hushwell\n\nPackage: hushwell\nArchitecture: amd64\n' > "$work/shlibs/debian/control"
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O \
    -e"$deb_root/usr/bin/Hushwell" -e"$deb_root/usr/bin/hushwell-render" \
    -e"$deb_root/usr/lib/vst3/Hushwell.vst3/Contents/x86_64-linux/Hushwell.so" \
    -e"$deb_root/usr/lib/lv2/Hushwell.lv2/libHushwell.so" -e"$deb_root/usr/lib/clap/Hushwell.clap" 2>"$work/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p') ||
    { cat "$work/shlibdeps.log" >&2; fail "dpkg-shlibdeps failed"; }
[ -n "$depends" ] || { cat "$work/shlibdeps.log" >&2; fail "dpkg-shlibdeps found no dependencies"; }

installed_size=$(find "$deb_root" -path "$deb_root/DEBIAN" -prune -o -type f -printf '%s\n' |
    awk '{ kib += int(($1 + 1023) / 1024) } END { print kib }')
cat > "$deb_root/DEBIAN/control" <<EOF
Package: hushwell
Version: $version
Architecture: amd64
Maintainer: $HUSHWELL_COMPANY <$HUSHWELL_SUPPORT_EMAIL>
Installed-Size: $installed_size
Depends: $depends
Suggests: pipewire-bin (>= 0.3.65), wireplumber
Section: sound
Priority: optional
Homepage: $HUSHWELL_WEBSITE
Description: $HUSHWELL_SUMMARY
 Hushwell tames sibilance - the "s" and "sh" of a voice, the hiss of hi-hats
 and cymbals - in vocals, drums, buses and whole mixes. A fourth-order
 Linkwitz-Riley crossover splits off the high band at 2-12 kHz, an RMS
 detector measures it, and a 10:1 gain computer with a 2 dB soft knee turns
 that band down above the threshold, by no more than the range.
 .
 This package holds the VST3, LV2 and CLAP plug-ins, the standalone app
 Hushwell, the command-line renderer hushwell-render, and hushwell-microphone,
 which offers the microphone de-essed through PipeWire as "Hushwell microphone".
EOF
(cd "$deb_root" && find usr -type f | sort | xargs md5sum) > "$deb_root/DEBIAN/md5sums"
chmod 644 "$deb_root/DEBIAN/control" "$deb_root/DEBIAN/md5sums"
find "$deb_root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
deb=$out/hushwell_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$deb_root" "$deb" >/dev/null

# --- Windows: the zip and the installer ------------------------------------------------------------
zip_name=hushwell-$version-windows-x64
zip_root=$work/$zip_name
mkdir -p "$zip_root"
cp -R "$windows_vst3" "$zip_root/"
cp "$windows_clap" "$zip_root/"
# The text files with Windows line ends.
to_crlf() { sed 's/$/\r/' "$1" > "$2"; }
fill "$source_dir/packaging/windows/README.txt" "$work/README.txt"
to_crlf "$work/README.txt" "$zip_root/README.txt"
to_crlf "$source_dir/LICENSE" "$zip_root/LICENSE.txt"
to_crlf "$source_dir/assets/fonts/OFL-Inter.txt" "$zip_root/OFL-Inter.txt"
to_crlf "$source_dir/assets/fonts/OFL-HankenGrotesk.txt" "$zip_root/OFL-HankenGrotesk.txt"
settle "$zip_root"
rm -f "$out/$zip_name.zip"
(cd "$work" && find "$zip_name" -type f | sort | zip -X -D -q -9 "$out/$zip_name.zip" -@)

setup=$out/$zip_name-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$version.0" -DCOMPANY="$HUSHWELL_COMPANY" \
    -DWEBSITE="$HUSHWELL_WEBSITE" -DSTAGE="$zip_root" -DOUTFILE="$setup" \
    "$source_dir/packaging/windows/installer.nsi" > "$work/makensis.log" 2>&1 ||
    { cat "$work/makensis.log" >&2; fail "makensis failed"; }

# --- checksums ------------------------------------------------------------------------------------
(cd "$out" && sha256sum "$tar_name.tar.gz" "hushwell_${version}_amd64.deb" "$zip_name.zip" "$zip_name-setup.exe" |
    sort -k2 > SHA256SUMS)
for file in "$tar_name.tar.gz" "hushwell_${version}_amd64.deb" "$zip_name.zip" "$zip_name-setup.exe" SHA256SUMS; do
    printf 'packages: %-44s %8s KiB\n' "$file" "$(($(stat -c %s "$out/$file") / 1024))"
done
echo "packages: Linux binaries need glibc $glibc or newer; Depends: $depends"

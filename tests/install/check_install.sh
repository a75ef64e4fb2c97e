#!/bin/sh
# Installs the build into a scratch DESTDIR and checks what a desktop needs of it, then builds
# the Debian package and checks that its dependencies come from the libraries it links, and
# that lintian (where installed) finds nothing to warn about.
# Usage: check_install.sh BUILD_DIR
set -eu
BUILD_DIR=$1
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
ROOT="$SCRATCH/root"

DESTDIR="$ROOT" cmake --install "$BUILD_DIR" --prefix /usr >/dev/null

status=0
expect() {
    if [ ! -e "$ROOT$1" ]; then
        echo "missing from the installation: $1"
        status=1
    fi
}
expect /usr/bin/fleetpath
expect /usr/bin/fleetpathctl
expect /usr/share/man/man1/fleetpathctl.1.gz
expect /usr/share/bash-completion/completions/fleetpathctl
expect /usr/share/applications/com.ombrel.Fleetpath.desktop
expect /usr/share/metainfo/com.ombrel.Fleetpath.metainfo.xml
expect /usr/share/icons/hicolor/scalable/apps/com.ombrel.Fleetpath.svg
for size in 16 22 24 32 48 64 128 256; do
    expect /usr/share/icons/hicolor/${size}x${size}/apps/com.ombrel.Fleetpath.png
done
expect /usr/share/man/man1/fleetpath.1.gz
expect /usr/share/doc/fleetpath/copyright
expect /usr/share/doc/fleetpath/changelog.gz
expect /usr/share/fleetpath/help/index.html
expect /usr/libexec/fleetpath/fleetpath-hosts-helper
expect /usr/libexec/fleetpath/fleetpathctl-core
expect /usr/share/polkit-1/actions/com.ombrel.fleetpath.policy

# pkexec runs the helper only where the policy names it.
grep -q '<annotate key="org.freedesktop.policykit.exec.path">/usr/libexec/fleetpath/fleetpath-hosts-helper</annotate>' \
    "$ROOT/usr/share/polkit-1/actions/com.ombrel.fleetpath.policy" ||
    { echo "the polkit policy does not name the installed helper"; status=1; }
# The entry validates without so much as a hint (one main category), and starts the program
# without an argument: a URL handed over would lose its first character as the command line's
# site.
desktop="$ROOT/usr/share/applications/com.ombrel.Fleetpath.desktop"
desktop-file-validate "$desktop" >"$SCRATCH/desktop.log" 2>&1 || status=1
if [ -s "$SCRATCH/desktop.log" ]; then cat "$SCRATCH/desktop.log"; status=1; fi
grep -qx 'Exec=fleetpath' "$desktop" ||
    { echo "the desktop entry does not start the program without an argument"; status=1; }
appstreamcli validate --no-net --pedantic \
    "$ROOT/usr/share/metainfo/com.ombrel.Fleetpath.metainfo.xml" >"$SCRATCH/appstream.log" 2>&1 ||
    { cat "$SCRATCH/appstream.log"; status=1; }
for page in fleetpath fleetpathctl; do
    man --warnings -l -Tutf8 "$ROOT/usr/share/man/man1/$page.1.gz" >/dev/null 2>"$SCRATCH/man.log" || true
    if [ -s "$SCRATCH/man.log" ]; then cat "$SCRATCH/man.log"; status=1; fi
done

# The installed program answers its options without a display.
version=$("$ROOT/usr/bin/fleetpath" --version)
[ "$version" = "Fleetpath 3.0.0" ] || { echo "--version printed: $version"; status=1; }
version=$("$ROOT/usr/bin/fleetpathctl" --version)
[ "$version" = "fleetpathctl 3.0.0" ] || { echo "fleetpathctl --version printed: $version"; status=1; }
# fleetpathctl's front loads no Qt: it lists an ordinary hosts file itself.
if readelf -d "$ROOT/usr/bin/fleetpathctl" | grep NEEDED | grep -q Qt; then
    echo "fleetpathctl loads Qt:"
    readelf -d "$ROOT/usr/bin/fleetpathctl" | grep NEEDED
    status=1
fi
mkdir -p "$SCRATCH/sandbox/windows"
printf '127.0.0.1 localhost\n' >"$SCRATCH/sandbox/windows/Hosts"
listed=$(FLEETPATH_ROOT="$SCRATCH/sandbox" "$ROOT/usr/bin/fleetpathctl" list)
[ "$listed" = "$(printf '127.0.0.1\tlocalhost\tother\t')" ] ||
    { echo "the installed fleetpathctl list printed: $listed"; status=1; }
# It hands everything else to the installed fleetpathctl-core: a refresh with no pins in a
# sandboxed hosts file asks nothing and succeeds.
FLEETPATH_ROOT="$SCRATCH/sandbox" "$ROOT/usr/bin/fleetpathctl" refresh --json >"$SCRATCH/refresh.json" ||
    { echo "the installed fleetpathctl refresh failed"; status=1; }
grep -q '"written": false' "$SCRATCH/refresh.json" ||
    { echo "the installed fleetpathctl refresh printed:"; cat "$SCRATCH/refresh.json"; status=1; }

# The package.
(cd "$SCRATCH" && cpack --config "$BUILD_DIR/CPackConfig.cmake" -G DEB -B "$SCRATCH/package" >"$SCRATCH/cpack.log" 2>&1) ||
    { cat "$SCRATCH/cpack.log"; exit 1; }
deb=$(ls "$SCRATCH"/package/*.deb)
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for library in libqt6core6 libqt6widgets6 libqt6svg6 xdg-utils pkexec libsodium23; do
    case "$depends" in
    *"$library"*) ;;
    *) echo "the package does not depend on $library"; status=1 ;;
    esac
done
# The package as Debian's checker sees it, where it is installed: no error, no warning.
if command -v lintian >/dev/null 2>&1; then
    lintian --pedantic --fail-on error,warning "$deb" >"$SCRATCH/lintian.log" 2>&1 ||
        { cat "$SCRATCH/lintian.log"; status=1; }
else
    echo "lintian is not installed: the package's checks were skipped"
fi
dpkg-deb --contents "$deb" >"$SCRATCH/contents"
for file in ./usr/bin/fleetpath ./usr/bin/fleetpathctl ./usr/libexec/fleetpath/fleetpathctl-core \
    ./usr/share/bash-completion/completions/fleetpathctl; do
    grep -q " $file\$" "$SCRATCH/contents" || { echo "the package lacks $file"; status=1; }
done
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/polkit-1/actions/com.ombrel.fleetpath.policy |
    grep -q '>/usr/libexec/fleetpath/fleetpath-hosts-helper<' ||
    { echo "the package's polkit policy does not name its helper"; status=1; }
exit $status

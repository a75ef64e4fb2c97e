#!/bin/sh
# Installs the Debian packages that building and testing need, when they are missing.
set -eu

PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev \
qt6-qpa-plugins libgl-dev libcurl4-openssl-dev libsodium-dev libxxhash-dev libgtest-dev libgmock-dev \
libbenchmark-dev libcpp-httplib-dev xdg-utils xvfb xauth fonts-dejavu-core \
desktop-file-utils appstream dpkg-dev man-db clang libclang-rt-14-dev util-linux \
pkexec polkitd dbus-daemon"

missing=""
for package in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done

[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
elif command -v sudo >/dev/null 2>&1; then
    # sudo drops most of the environment: the front-end setting goes through env.
    sudo apt-get update -qq
    sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
else
    echo "These Debian packages are missing and there is no sudo to install them:" >&2
    echo "   $missing" >&2
    echo "Install them as root, then run this command again:" >&2
    echo "    su -c 'apt-get install --no-install-recommends$missing'" >&2
    exit 1
fi

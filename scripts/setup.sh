#!/bin/sh
# Installs the Debian packages that building and testing need, when they are missing.
set -eu

PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev \
qt6-qpa-plugins libgl-dev libcurl4-openssl-dev libsodium-dev libgtest-dev libgmock-dev \
libbenchmark-dev libcpp-httplib-dev xdg-utils xvfb xauth fonts-dejavu-core \
clang libclang-rt-14-dev util-linux"

missing=""
for package in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done

if [ -n "$missing" ]; then
    echo "Installing:$missing"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

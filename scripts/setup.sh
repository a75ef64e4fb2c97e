#!/bin/sh
# Installs the Debian packages that are missing for what is asked:
#   scripts/setup.sh run    building and running the program (scripts/run.sh)
#   scripts/setup.sh test   that, and the tests, benchmarks, fuzz replay and checks
#                           (scripts/test.sh, .ci/run); the default
set -eu

# Building the program, its helper and the updater, and running them.
RUN_PACKAGES="
cmake
ninja-build
g++
pkg-config
qt6-base-dev
qt6-base-dev-tools
qt6-svg-dev
qt6-qpa-plugins
libgl-dev
libcurl4-openssl-dev
libsodium-dev
libc-ares-dev
libsqlite3-dev
libxxhash-dev
nlohmann-json3-dev
xdg-utils
fonts-dejavu-core
pkexec
"

# Besides: the tests and benchmarks, the package check, the fuzz replay (clang and its
# sanitizer runtimes), the real pkexec route (polkitd, a system bus), the format check.
TEST_PACKAGES="
libgtest-dev
libgmock-dev
libbenchmark-dev
libcpp-httplib-dev
xvfb
xauth
desktop-file-utils
appstream
dpkg-dev
man-db
clang
libclang-rt-14-dev
clang-format
util-linux
polkitd
dbus-daemon
libssl-dev
dnsmasq-base
lintian
"

case "${1:-test}" in
run) PACKAGES="$RUN_PACKAGES" ;;
test) PACKAGES="$RUN_PACKAGES $TEST_PACKAGES" ;;
*)
    echo "usage: scripts/setup.sh [run|test]" >&2
    exit 64
    ;;
esac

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

#!/bin/sh
# Signs update patches for the updater, and makes the vendor's key pair once.
#
#   scripts/sign-release.sh keygen SECRET_KEY_FILE
#       Makes a new Ed25519 key pair in libsodium's format. The secret key (base64) goes to
#       SECRET_KEY_FILE, readable by its owner only: keep it off the build machines. The public
#       key (base64) is printed; release builds carry it:
#           cmake -S . -B build -DFLEETPATH_UPDATE_PUBLIC_KEY=<public key>
#
#   scripts/sign-release.sh sign SECRET_KEY_FILE PATCH
#       Writes PATCH.sig, the 64-byte detached signature of PATCH, and checks it against the
#       key's public half. Put both on the update server as
#           /fleetpath/update/fptupdate.exe  and  /fleetpath/update/fptupdate.exe.sig
#       The updater runs a downloaded patch only when this signature verifies against the
#       public key built into the program.
#
# The work is done by the signing tool fleetpath-sign (src/updater), built here on first use
# in the build folder (build/, or $FLEETPATH_BUILD_DIR).
set -eu

# The key and patch paths are the caller's: this script stays in the caller's folder.
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/common.sh"
build=$(cd "$here" && mkdir -p "$BUILD_DIR" && cd "$BUILD_DIR" && pwd)
tool=$build/src/updater/fleetpath-sign

usage() {
    sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 64
}

if [ ! -x "$tool" ]; then
    [ -f "$build/build.ninja" ] || (cd "$here" && fleetpath_configure "$build")
    cmake --build "$build" --target fleetpath-sign >/dev/null
fi

[ $# -ge 2 ] || usage
case "$1" in
keygen)
    [ $# -eq 2 ] || usage
    if [ -e "$2" ]; then
        echo "sign-release: $2 exists; refusing to replace a secret key" >&2
        exit 1
    fi
    umask 077
    "$tool" keygen "$2"
    ;;
sign)
    [ $# -eq 3 ] || usage
    "$tool" sign "$2" "$3"
    "$tool" verify "$("$tool" public "$2")" "$3" "$3.sig"
    echo "Signed: $3.sig"
    ;;
*)
    usage
    ;;
esac

#!/bin/sh
# Fetches the kernel that Debian 12 offers (the package linux-image-amd64
# depends on) into CACHE, once: the package itself and, unpacked from it, the
# kernel image and the nvram module. Nothing is installed on this machine.
# Prints the folder that holds vmlinuz and nvram.ko.
#
#   fetch_kernel.sh CACHE
set -eu
cache=$1
package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }')
if [ -z "$package" ]; then
    echo "fetch_kernel.sh: apt offers no linux-image-amd64; run apt-get update" >&2
    exit 1
fi
folder=$cache/$package
if [ ! -f "$folder/vmlinuz" ]; then
    mkdir -p "$cache"
    rm -rf "$folder" "$cache/unpack"
    if ! ls "$cache/${package}_"*.deb >/dev/null 2>&1; then
        (cd "$cache" && apt-get download "$package" >&2) || {
            echo "fetch_kernel.sh: cannot download $package" >&2
            exit 1
        }
    fi
    mkdir -p "$cache/unpack"
    # Only the two files needed, not the 400 MB of modules.
    dpkg-deb --fsys-tarfile "$cache/${package}_"*.deb |
        tar -x -C "$cache/unpack" --wildcards './boot/vmlinuz-*' '*/kernel/drivers/char/nvram.ko'
    mkdir -p "$folder.tmp"
    mv "$cache/unpack"/boot/vmlinuz-* "$folder.tmp/vmlinuz"
    find "$cache/unpack" -name nvram.ko -exec mv {} "$folder.tmp/nvram.ko" \;
    rm -rf "$cache/unpack"
    mv "$folder.tmp" "$folder"
fi
echo "$folder"

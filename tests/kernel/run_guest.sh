#!/bin/sh
# Boots Debian 12's own kernel in QEMU (software emulation, no KVM) with an
# initramfs of busybox, the project's library, hardware driver, qdx5100-io
# and kernel_probe, and writes the guest's serial console to LOG. Then adds
# the checks only the host can make (the guest's clock against the host's).
#
#   run_guest.sh RUN LOG CACHE WORK IO LIBRARY DRIVER PROBE TMPFILES INIT
#
# RUN is main, no-board or race-fallback (see guest_init.sh); CACHE keeps the
# downloaded kernel; WORK is a scratch folder for the initramfs.
set -eu
run=$1 log=$2 cache=$3 work=$4 io=$5 library=$6 driver=$7 probe=$8 tmpfiles=$9 init=${10}
here=$(cd "$(dirname "$0")" && pwd)

for tool in qemu-system-x86_64 busybox setcap; do
    command -v $tool >/dev/null || { echo "run_guest.sh: no $tool; run scripts/install-deps.sh" >&2; exit 1; }
done
kernel=$("$here/fetch_kernel.sh" "$cache")

# ---- The initramfs: our files where a package puts them, the shared
# libraries they need at the same paths as here.
root=$work/root-$run
rm -rf "$root"
mkdir -p "$root/bin" "$root/usr/bin" "$root/usr/sbin" "$root/usr/lib/x86_64-linux-gnu" \
    "$root/usr/lib/tmpfiles.d" "$root/lib/modules" "$root/etc"
cp "$(command -v busybox)" "$root/bin/busybox"
ln -s busybox "$root/bin/sh"
cp "$init" "$root/init"
chmod 0755 "$root/init"
cp "$io" "$root/usr/bin/qdx5100-io"
cp "$probe" "$root/usr/bin/kernel_probe"
cp "$(command -v setcap)" "$root/usr/sbin/setcap"
soname=$(objdump -p "$library" | awk '$1 == "SONAME" { print $2 }')
cp -L "$library" "$root/usr/lib/x86_64-linux-gnu/$soname"
cp "$driver" "$root/usr/lib/x86_64-linux-gnu/libinpoutx64.so"
cp "$tmpfiles" "$root/usr/lib/tmpfiles.d/qdx5100-io.conf"
cp "$kernel/nvram.ko" "$root/lib/modules/"
for program in "$io" "$probe" "$library" "$driver" "$(command -v setcap)"; do
    ldd "$program" | awk '/=> \// { print $3 } /^\t\/.*ld-linux/ { print $1 }'
done | sort -u | while read -r shared; do
    case $shared in */libQDX5100_IO.so*) continue ;; esac
    mkdir -p "$root$(dirname "$shared")"
    cp -L "$shared" "$root$shared"
done
(cd "$root" && find . | busybox cpio -o -H newc -R 0:0 2>/dev/null) | gzip -1 >"$work/initrd-$run.gz"

# ---- The boot. In the main run one register of the block answers (a QEMU
# debug port at REG_STATUS reading 0x04, ignition on), as a board would; the
# other registers read 0xFF.
board=
if [ "$run" != no-board ]; then
    board="-chardev null,id=board -device isa-debugcon,iobase=0xee0,chardev=board,readback=0x04"
fi
rm -f "$log.raw"
# shellcheck disable=SC2086
timeout 900 qemu-system-x86_64 -accel tcg -machine pc -smp 2 -m 512 -nodefaults -display none \
    -no-reboot -rtc base=utc -serial "file:$log.raw" $board \
    -kernel "$kernel/vmlinuz" -initrd "$work/initrd-$run.gz" \
    -append "console=ttyS0 quiet panic=-1 qdx.run=$run ${QDX_KERNEL_TEST_APPEND:-}" || true
host_now=$(date +%s)
tr -d '\r' <"$log.raw" >"$log"
rm -f "$log.raw"

# The guest's RTC against the host's clock, read when the guest ended.
rtc=$(sed -n 's/^QDX-RTC \([0-9]*\)$/\1/p' "$log" | tail -1)
if [ -n "$rtc" ]; then
    difference=$((host_now - rtc))
    status=FAIL
    [ "${difference#-}" -le 10 ] && status=ok
    echo "QDX-CHECK clock $status rtc=$rtc host=$host_now host-minus-rtc=${difference}s" >>"$log"
fi
grep '^QDX-' "$log" || true
grep -q '^QDX-END' "$log" || { echo "run_guest.sh: the guest did not finish; see $log" >&2; exit 1; }

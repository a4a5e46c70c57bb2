#!/bin/sh
# /init of the real-kernel test's guest: Debian's kernel on an emulated PC,
# whose CMOS/RTC is real, with the library, the hardware driver, qdx5100-io
# and kernel_probe. Every check prints one "QDX-CHECK name ok|FAIL details"
# line on the serial console; "QDX-END" ends the run. The kernel command line
# picks the run: qdx.run=main (no board at 0xED1-0xEEF answers, but a
# stand-in register does), qdx.run=no-board (nothing answers there), or
# qdx.run=race-fallback (by hand: the race with the CMOS interface hidden).
/bin/busybox mkdir -p /proc /sys /dev /tmp /sbin /usr/sbin
/bin/busybox --install -s
export PATH=/usr/bin:/usr/sbin:/bin:/sbin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
# The lock folder as Debian has it; the driver makes its lock files there.
mkdir -p /run/lock
chmod 1777 /run/lock

run=$(sed -n 's/.*qdx\.run=\([a-z-]*\).*/\1/p' /proc/cmdline)
repeat=$(sed -n 's/.*qdx\.repeat=\([0-9]*\).*/\1/p' /proc/cmdline)
io=/usr/bin/qdx5100-io
probe=/usr/bin/kernel_probe
driver=/usr/lib/x86_64-linux-gnu/libinpoutx64.so
interface=/sys/bus/nvmem/devices/cmos_nvram0/nvmem
# The same file by its own path, still there when the test hides $interface.
QDX_CMOS_FILE=$(readlink -f /sys/bus/nvmem/devices/cmos_nvram0)/nvmem
export QDX_CMOS_FILE

verdict() { # NAME STATUS DETAILS
    if [ "$2" -eq 0 ]; then echo "QDX-CHECK $1 ok $3"; else echo "QDX-CHECK $1 FAIL $3"; fi
}

# qdx5100-io as user $1 with groups $2: exit status, then stdout and stderr.
io_as() {
    user=$1 groups=$2
    shift 2
    "$probe" run-as "$user" "$groups" "$@" >/tmp/out 2>/tmp/err
    status=$?
    echo "exit=$status out=$(cat /tmp/out) err=$(cat /tmp/err)"
    return $status
}

# NAME EXPECTED-STATUS EXPECTED-STDERR-PART USER GROUPS PROGRAM ARGS
expect_exit() {
    name=$1 want=$2 part=$3
    shift 3
    details=$(io_as "$@")
    status=$?
    [ "$status" -eq "$want" ] && grep -qF -- "$part" /tmp/err
    verdict "$name" $? "$details"
}

# NAME EXPECTED-CHANGES COMMAND...: runs the commands (one per argument, as
# root unless they say otherwise) and compares the CMOS bytes that changed.
expect_cmos() {
    name=$1 want=$2
    shift 2
    "$probe" cmos-save /tmp/cmos.before
    failed=
    for command in "$@"; do
        sh -c "$command" >/tmp/out 2>/tmp/err || failed="$failed [$command: $(cat /tmp/err)]"
    done
    got=$("$probe" cmos-diff /tmp/cmos.before)
    [ -z "$failed" ] && [ "$got" = "$want" ]
    verdict "$name" $? "changed: $got; expected: $want$failed"
}

hide_interface() { mount -t tmpfs tmpfs /sys/bus/nvmem/devices; }
show_interface() { umount /sys/bus/nvmem/devices; }

echo "QDX-BEGIN $run $(uname -r)"
echo "QDX-INFO $interface: $(stat -c '%A %U:%G' $interface)"

case $run in
main)
    details=$($io --version | tail -1)
    echo "$details" | grep -qF "port driver $driver: CMOS through the kernel's interface $interface"
    verdict version $? "$details"

    # Bits around the library's fields, so that they must stay; the 24 V
    # input-voltage mode, which the thresholds need.
    "$probe" cmos-set 0x46 0xc5
    "$probe" cmos-set 0x48 0xf8
    expect_cmos settings "0x46:c5>f5 0x47:00>de 0x48:f8>fb 0x4e:00>07 0x4f:00>2d" \
        "$io delay power-on on --time 5min" "$io delay power-off on --time 6h" \
        "$io wake rtc on --at 07:45" "$io wake wwan on" "$io voltage threshold set 25V/23V"

    # Where the kernel has no CMOS interface: ports 0x70-0x71 as well, and
    # the user is told.
    hide_interface
    details=$($io --version | tail -1)
    echo "$details" | grep -qF "port driver $driver: CMOS through ports 0x70-0x71, unguarded"
    verdict fallback-version $? "$details"
    "$probe" grant fallback-grant 0x70-0x71,0xED1-0xEEF
    "$probe" cmos-set 0x48 0xfb
    expect_cmos fallback-settings "0x48:fb>f8" "$io voltage threshold set 23V/21V"
    "$probe" refuse fallback-refuses
    show_interface
    "$probe" refuse refuses

    "$probe" grant grant 0xED1-0xEEF
    "$probe" dropped dropped
    "$probe" race race 8

    # Without privilege.
    "$probe" run-as 1000 1000 "$probe" errors unprivileged-library "no access to the I/O ports (ioperm: Operation not permitted)"
    expect_exit unprivileged-tool 1 \
        "cannot reach the board: port driver $driver: no access to the I/O ports (ioperm: Operation not permitted); run as root or give the program CAP_SYS_RAWIO" \
        1000 1000 $io gpi get 1

    # CAP_SYS_RAWIO alone: the ports, but not the CMOS interface.
    cp $io /usr/bin/qdx5100-io-rawio
    setcap cap_sys_rawio+ep /usr/bin/qdx5100-io-rawio
    expect_exit rawio-without-group 1 \
        "port driver $driver: no access to the kernel's CMOS interface $interface (open: Permission denied); run as root or as a member of the group qdx5100" \
        1000 1000 /usr/bin/qdx5100-io-rawio gpi get 1

    # The technicians' set-up as the README gives it, with the package's
    # tmpfiles entry applied as systemd-tmpfiles applies a "z" line.
    echo "root:x:0:0::/root:/bin/sh" >/etc/passwd
    echo "tech:x:1000:1000::/tmp:/bin/sh" >>/etc/passwd
    echo "other:x:1001:1001::/tmp:/bin/sh" >>/etc/passwd
    printf 'root:x:0:\nqdx5100:x:990:tech\n' >/etc/group
    grep -v '^#' /usr/lib/tmpfiles.d/qdx5100-io.conf | while read -r type path mode user group rest; do
        [ "$type" = f ] && [ ! -e "$path" ] && : >"$path"
        [ -e "$path" ] && chown "$user:$group" "$path" && chmod "$mode" "$path"
    done
    echo "QDX-INFO /run/lock/qdx5100-io.lock after the tmpfiles entry: $(stat -c '%A %U:%G' /run/lock/qdx5100-io.lock)"
    echo "QDX-INFO $interface after the tmpfiles entry: $(stat -c '%A %U:%G' $interface)"
    chgrp qdx5100 $io
    chmod 0750 $io
    setcap cap_sys_rawio+ep $io
    "$probe" cmos-set 0x48 0xf8
    expect_cmos technician "0x47:de>5e 0x48:f8>f9" \
        "$probe run-as 1000 1000,990 $io delay power-on off --time 5min" \
        "$probe run-as 1000 1000,990 $io voltage threshold set 24V/22V" \
        "$probe run-as 1000 1000,990 $io status"
    expect_exit technician-only 2 "exec $io: Permission denied" 1001 1001 $io gpi get 1

    # The nvram module's device where the RTC driver's interface is missing:
    # it refuses every access while the firmware's checksum is wrong (as in
    # this emulated PC), and takes one writer at a time.
    insmod /lib/modules/nvram.ko
    "$probe" cmos-fix-checksum
    echo "QDX-INFO /dev/nvram: $(stat -c '%A %U:%G %t:%T' /dev/nvram)"
    hide_interface
    details=$($io --version | tail -1)
    echo "$details" | grep -qF "port driver $driver: CMOS through the kernel's interface /dev/nvram"
    verdict nvram-version $? "$details"
    expect_cmos nvram-settings "0x48:f9>fb" "$io voltage threshold set 25V/23V"
    "$probe" hold 5 &
    sleep 2
    expect_exit nvram-one-writer 1 \
        "port driver $driver: the kernel's CMOS interface /dev/nvram is open for writing in another process (open: Device or resource busy)" \
        0 0 $io gpi get 1
    wait
    chmod 0666 /dev/nvram
    echo "QDX-INFO /dev/nvram 0666, read and write by uid 1000 without capabilities:" \
        "$("$probe" run-as 1000 1000 /bin/dd if=/dev/nvram of=/dev/nvram bs=1 count=1 conv=notrunc 2>&1 | tr '\n' ' ')"
    chmod 0600 /dev/nvram
    show_interface

    ;;
no-board)
    expect_exit no-board-tool 1 \
        "cannot reach the board: port driver $driver: no board answers at ports 0xED1-0xEEF (every register reads 0xFF)" \
        0 0 $io status
    "$probe" errors no-board-library "no board answers at ports 0xED1-0xEEF"
    ;;
race-fallback)
    hide_interface
    $io --version | tail -1
    for i in $(seq "${repeat:-1}"); do
        "$probe" race "race-fallback-$i" 8
    done
    show_interface
    ;;
esac

echo "QDX-RTC $(cat /sys/class/rtc/rtc0/since_epoch)"
echo "QDX-END"
poweroff -f

#!/bin/sh
# Runs as root inside a throw-away Debian root (see apt_root_test.sh): installs
# the packages with apt, checks what the installation did and runs what it
# holds on the simulated board, then purges them and checks that nothing of
# theirs is left. What they depend on comes first, so that afterwards the file
# system must be as it was between the two.
# Usage: in_root.sh DEBS LIBDIR PACKAGE...
#   DEBS  folder of the .deb files, inside this root
set -eu
debs=$1 libdir=$2
shift 2
packages=$*
here=$(cd "$(dirname "$0")" && pwd)
export DEBIAN_FRONTEND=noninteractive

fail() { echo "in_root.sh: $*" >&2; exit 1; }
step() { echo "-- $*"; }
apt() { apt-get -q -y -o Dpkg::Use-Pty=0 --no-install-recommends "$@" >>/tmp/apt.log 2>&1 || {
    cat /tmp/apt.log; fail "apt-get $* failed"; }; }

# Every path on this root's own file system but for apt's and dpkg's records,
# logs, and what a running system keeps in memory (/run, /tmp).
snapshot() {
    find / -xdev \( -path /proc -o -path /run -o -path /tmp -o -path /var/cache/apt -o -path /var/lib/apt \
        -o -path /var/lib/dpkg -o -path /var/log \) -prune -o -print | sort
}

step "apt-get satisfy: what the packages depend on"
apt update
# Their Depends fields, less the packages themselves.
depends=$(for deb in "$debs"/*.deb; do dpkg-deb -f "$deb" Depends | sed 's/, /\n/g'; done |
    while read -r clause; do
        case " $packages " in *" ${clause%% *} "*) ;; *) echo "$clause" ;; esac
    done | sort -u | paste -sd, -)
apt satisfy "$depends"
snapshot >/tmp/before

step "apt-get install of $packages"
apt install "$debs"/*.deb
for package in $packages; do
    [ "$(dpkg-query -W -f '${db:Status-Status}' "$package")" = installed ] || fail "$package is not installed"
done

step "what the installation did"
getent group qdx5100 >/dev/null || fail "no group qdx5100"
[ "$(getent group qdx5100 | cut -d: -f3)" -lt 1000 ] || fail "qdx5100 is not a system group: $(getent group qdx5100)"
# Only the library's ldconfig trigger can have put it into the loader's cache.
ldconfig -p | grep -q 'libQDX5100_IO\.so\.1 ' ||
    fail "the loader's cache lacks libQDX5100_IO.so.1: no ldconfig trigger ran"
units=$(dpkg-query -L "$@" | grep '^/lib/systemd/system/.') || fail "no systemd unit installed"
for unit in $units; do
    # Enabling a unit links it from /etc/systemd; nothing may do so at install.
    name=$(basename "$unit")
    enabled=$(find /etc/systemd -name "$name" 2>/dev/null)
    [ -z "$enabled" ] || fail "$name is enabled: $enabled"
done
# Every program and library of the packages finds every library it needs,
# so the packages depend on all of them.
for file in $(dpkg-query -L "$@"); do
    if [ ! -f "$file" ] || [ -L "$file" ]; then continue; fi
    case $(head -c 4 "$file" | od -An -c | tr -d ' ') in
    177ELF) ;;
    *) continue ;;
    esac
    missing=$(ldd "$file" | grep 'not found' || true)
    [ -z "$missing" ] || fail "$file lacks libraries: $missing"
done

step "the technicians' set-up of qdx5100-io, kept across a reinstall"
# The group alone may start it, and it holds the capability for the ports.
technician_setup() {
    tool=/usr/bin/qdx5100-io
    [ "$(stat -c '%U:%G %a' "$tool")" = "root:qdx5100 750" ] ||
        fail "$1: $tool is $(stat -c '%U:%G %a' "$tool"), not root:qdx5100 750"
    [ "$(getcap "$tool")" = "$tool cap_sys_rawio=ep" ] ||
        fail "$1: $tool has the capabilities '$(getcap "$tool")', not cap_sys_rawio=ep"
}
technician_setup install
apt install --reinstall "$debs"/qdx5100-io-tools_*.deb
technician_setup reinstall

step "qdx5100-sim run refuses a program the loader would run in secure-execution mode"
# Without CAP_SYS_RAWIO even in the bounding set, should it start the program
# after all.
status=0
setpriv --inh-caps=-all --bounding-set=-all -- \
    qdx5100-sim run -- qdx5100-io --version >/tmp/refused 2>&1 || status=$?
[ "$status" -eq 126 ] && grep -q 'cap_sys_rawio' /tmp/refused && grep -q 'setcap -r /usr/bin/qdx5100-io' /tmp/refused ||
    fail "qdx5100-sim run -- qdx5100-io with the capability: exit $status, $(cat /tmp/refused)"
# The way out that it names; the programs below run on the simulated board.
setcap -r /usr/bin/qdx5100-io

step "the installed programs and a consumer on the simulated board"
# As nobody in the technicians' group, and without CAP_SYS_RAWIO even in the
# bounding set: the board's own driver, installed beside the library, can
# never reach a port here.
rm -rf /tmp/work && mkdir /tmp/work && chown nobody:nogroup /tmp/work
setpriv --reuid=nobody --regid=nogroup --groups=qdx5100 --inh-caps=-all --bounding-set=-all -- \
    env HOME=/tmp/work USER=nobody "$here/run_installed.sh" /usr "$libdir" /tmp/work

step "the Python package, imported by root"
# Its byte-compiled modules come from its postinst and go with its prerm; an
# import by root must not add any that no package removes.
python3 -c 'import qdx5100, qdx5100.__main__' || fail "root cannot import qdx5100"
ls /usr/lib/python3/dist-packages/qdx5100/__pycache__/board.*.pyc >/dev/null 2>&1 ||
    fail "python3-qdx5100's postinst byte-compiled nothing"

step "apt-get purge"
dpkg-query -L "$@" | grep -v '^/\.$' | sort -u >/tmp/owned
apt purge "$@"
for package in $packages; do
    state=$(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null || true)
    case $state in
    "" | not-installed) ;;
    *) fail "$package is $state after purge" ;;
    esac
done
left=
while read -r path; do
    # A folder may stay where another package still has files in it. (On a
    # merged /usr, /lib is a link to a folder.)
    if [ -d "$path" ]; then
        dpkg-query -S "$path" >/dev/null 2>&1 || left="$left $path/"
    elif [ -e "$path" ] || [ -L "$path" ]; then
        left="$left $path"
    fi
done </tmp/owned
[ -z "$left" ] || fail "left after purge:$left"
! ldconfig -p | grep -q 'libQDX5100_IO' ||
    fail "the loader's cache still names libQDX5100_IO after purge: no ldconfig trigger ran"
getent group qdx5100 >/dev/null || fail "purge removed the group qdx5100; Debian leaves system groups"

step "the file system as before the install"
snapshot >/tmp/after
# Adding the group leaves backups of the account files, as it does anywhere.
changed=$(diff /tmp/before /tmp/after | grep -Ev '^> /etc/(group|gshadow)-$' | grep '^[<>]') &&
    fail "install and purge changed the file system:
$changed"
echo "in_root.sh: all checks passed"

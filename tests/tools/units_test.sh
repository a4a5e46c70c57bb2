#!/bin/sh
# Checks the systemd units that come with qdx5100-io, as configured for
# installation: systemd-analyze verify finds nothing to say about them, and
# each service's exposure (systemd-analyze security) is at most 2.0, "OK".
# Both run offline, against a root of their own: this needs no systemd
# running, and installs nothing.
#
# Usage: units_test.sh UNIT...   (configured unit files: .service, .timer, ...)
set -eu

fail() { echo "units_test.sh: $*" >&2; exit 1; }
MAX_EXPOSURE=2.0

command -v systemd-analyze >/dev/null || fail "systemd-analyze not found; install the package systemd"
[ $# -gt 0 ] || fail "no units given"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
units=$root/etc/systemd/system
mkdir -p "$units" "$root/usr/lib/systemd"
# The system's own units, which ours name (multi-user.target, ...).
cp -r /usr/lib/systemd/system "$root/usr/lib/systemd/"
cp "$@" "$units/"
# Every program a unit starts, as a stub where it will be installed: verify
# checks that the command exists.
sed -n 's/^Exec[A-Za-z]*=[-@:+!]*\(\/[^ ]*\).*/\1/p' "$@" | sort -u | while read -r program; do
    mkdir -p "$root$(dirname "$program")"
    printf '#!/bin/sh\n' >"$root$program"
    chmod +x "$root$program"
done

for unit in "$@"; do
    name=$(basename "$unit")
    echo "-- $name"
    systemd-analyze verify --man=no --root="$root" "$name" >"$work/verify" 2>&1 ||
        { cat "$work/verify"; fail "$name: systemd-analyze verify failed"; }
    [ ! -s "$work/verify" ] || { cat "$work/verify"; fail "$name: systemd-analyze verify has remarks"; }

    case $name in *.service) ;; *) continue ;; esac
    systemd-analyze security --offline=true "$units/$name" >"$work/security" 2>&1 ||
        { cat "$work/security"; fail "$name: systemd-analyze security failed"; }
    exposure=$(sed -n 's/^→ Overall exposure level for .*: \([0-9.]*\) .*/\1/p' "$work/security")
    [ -n "$exposure" ] || { cat "$work/security"; fail "$name: no exposure level in the analysis"; }
    echo "exposure $exposure"
    awk -v e="$exposure" -v max="$MAX_EXPOSURE" 'BEGIN { exit !(e <= max) }' ||
        { grep '✗' "$work/security"; fail "$name: exposure $exposure, more than $MAX_EXPOSURE"; }
done

#!/bin/sh
# Passes when the guest's LOG has the check NAME and it says ok.
#   check_log.sh LOG NAME
set -eu
log=$1 name=$2
line=$(grep "^QDX-CHECK $name " "$log" || true)
echo "${line:-no check $name in $log}"
case $line in "QDX-CHECK $name ok"*) exit 0 ;; *) exit 1 ;; esac

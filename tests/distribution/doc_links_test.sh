#!/bin/sh
# Every relative link of the README and of docs/*.md names a file of the
# source tree, and every #anchor a heading of the file it points into.
# Usage: doc_links_test.sh SOURCE_DIR
set -eu
export LC_ALL=C
root=$1
status=0

# The anchor a heading gets: lower case, punctuation dropped, spaces as
# hyphens.
anchors() {
    awk '/^```/ { fenced = !fenced; next } !fenced && /^#+ / { sub(/^#+ /, ""); print }' "$1" |
        tr '[:upper:]' '[:lower:]' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}

for doc in "$root/README.md" "$root"/docs/*.md; do
    dir=$(dirname "$doc")
    links=$(awk '/^```/ { fenced = !fenced; next } !fenced' "$doc" |
        grep -o '](\([^)]*\))' | sed 's/^](//; s/)$//') || true
    for link in $links; do
        case $link in http://* | https://* | mailto:*) continue ;; esac
        target=${link%%#*}
        anchor=
        case $link in *'#'*) anchor=${link#*#} ;; esac
        file=$doc
        [ -z "$target" ] || file=$dir/$target
        if [ ! -e "$file" ]; then
            echo "${doc#"$root"/}: $link: no such file"
            status=1
        elif [ -n "$anchor" ] && ! anchors "$file" | grep -qx -- "$anchor"; then
            echo "${doc#"$root"/}: $link: no such heading in ${file#"$root"/}"
            status=1
        fi
    done
done
exit $status

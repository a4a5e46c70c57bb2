#!/bin/sh
# Renders the window icon's PNGs from its SVG. The PNGs are committed, so the
# build needs no SVG renderer; run this (needs rsvg-convert, Debian package
# librsvg2-bin) after changing the SVG.
set -eu
cd "$(dirname "$0")/icons"
for size in 16 24 32 48 256; do
    rsvg-convert --width "$size" --height "$size" qdx5100_io_utility.svg \
        --output "qdx5100_io_utility_$size.png"
done
# The Windows icon resource from the same pictures.
python3 ../pack-ico.py

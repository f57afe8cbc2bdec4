#!/bin/sh
# Renders every SVG picture of the report to the PNG beside it: the page is read by a web engine,
# which takes raster pictures by their content but an SVG only by its file name.
set -e
cd "$(dirname "$0")/pictures"
for svg in *.svg; do convert "$svg" "${svg%.svg}.png"; done

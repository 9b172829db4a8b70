#!/usr/bin/env bash
# Puts the linked page and its files together in the folder that is served:
#   assemble.sh LINK_DIR OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
from=$1 out=$2
mkdir -p "$out"
cp "$from/delve.html" "$out/index.html"
cp "$from/delve.js" "$from/delve.wasm" "$from/delve.data" "$out/"
cp "$root/web/manifest.webmanifest" "$out/"
[ -f "$out/icon-512.png" ] || python3 "$here/make_icons.py" "$out"
# The service worker's cache is named after this build, so a new build replaces the old copy.
id=$(cat "$out/index.html" "$out/delve.js" "$out/delve.wasm" "$out/delve.data" | sha256sum | cut -c1-12)
sed "s/@BUILD_ID@/$id/" "$root/web/sw.js" >"$out/sw.js"
gz=$(for f in index.html delve.js delve.wasm delve.data sw.js manifest.webmanifest; do gzip -9c "$out/$f" | wc -c; done |
  awk '{s += $1} END {printf "%.2f", s / 1048576}')
echo "web: $out (build $id), $gz MB gzipped"

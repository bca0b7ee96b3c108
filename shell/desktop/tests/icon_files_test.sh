#!/usr/bin/env bash
# The icons rendered at build time: every size as an RGBA PNG, icon.png at 256 px, and an
# icon.ico that image readers see with all six sizes.
#   icon_files_test.sh ICON_DIR
set -uo pipefail
dir=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for size in 16 24 32 48 64 256; do
  got=$(identify -format '%wx%h %[channels]' "$dir/${size}x${size}.png" 2>&1) || fail "$got"
  [ "$got" = "${size}x${size} srgba" ] || fail "${size}x${size}.png is '$got'"
done
got=$(identify -format '%wx%h %[channels]' "$dir/icon.png" 2>&1)
[ "$got" = "256x256 srgba" ] || fail "icon.png is '$got'"
sizes=$(identify -format '%w ' "$dir/icon.ico" 2>&1)
[ "$sizes" = "16 24 32 48 64 256 " ] || fail "icon.ico holds sizes '$sizes'"
# The 256 px entry is the very PNG the build rendered (entries are stored as PNG).
cmp -s <(tail -c "$(stat -c %s "$dir/256x256.png")" "$dir/icon.ico") "$dir/256x256.png" \
  || fail "the last icon.ico entry is not the 256 px PNG"
# The picture has a transparent outside and an opaque disc (not an empty render).
corner=$(convert "$dir/32x32.png" -format '%[fx:p{0,0}.a]' info:)
centre=$(convert "$dir/32x32.png" -format '%[fx:p{16,16}.a]' info:)
[ "$corner" = "0" ] && [ "$centre" = "1" ] || fail "32 px icon alpha corner=$corner centre=$centre"

[ "$failures" -eq 0 ] && echo "icon files: ok"
exit $((failures > 0))

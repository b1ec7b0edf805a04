#!/bin/sh
# uishot's pictures show a user's data: under umask 000 the folders it makes for --out are 0700
# and every picture and description it writes 0600; a description left open to all by an earlier
# run is tightened as it is written again.
# usage: uishot_private_test.sh <uishot> <work dir>
set -eu
uishot=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
module=$("$uishot" --list-modules | head -n 1)
out="$work/new/pictures"
(umask 000 && QT_QPA_PLATFORM=offscreen "$uishot" --module "$module" --all --lang en --out "$out" >"$work/run.log" 2>&1) ||
  { cat "$work/run.log"; exit 1; }
first=$(ls "$out" | sed -n 's/\.json$//p' | head -n 1)
[ -n "$first" ] || { echo "uishot drew nothing"; exit 1; }
# Again over a description open to all.
chmod 666 "$out/$first.json"
(umask 000 && QT_QPA_PLATFORM=offscreen "$uishot" --module "$module" --all --lang en --out "$out" >"$work/run.log" 2>&1) ||
  { cat "$work/run.log"; exit 1; }
bad=$(find "$work/new" \( -type d ! -perm 700 \) -o \( -type f ! -perm 600 \) -printf '%m %p\n')
[ -z "$bad" ] || { echo "not the user's alone:"; echo "$bad"; exit 1; }
echo "uishot under umask 000: ok"

#!/bin/sh
# Starts the viewer in its data folder, where it reads its pictures from pic/ below
# the working directory, so that it finds them from wherever it is typed. Found from
# its own place (PREFIX/bin), so an unpacked tree works wherever it was unpacked.
here=$(dirname "$(readlink -f "$0")")
prefix=$(dirname "$here")
data=$prefix/share/hallway
if ! cd "$data" 2>/dev/null; then
  echo "hallway: cannot enter the pictures' folder $data" >&2
  exit 1
fi
exec "$prefix/lib/hallway/hallway" "$@"

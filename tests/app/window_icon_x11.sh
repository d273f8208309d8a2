#!/bin/sh
# The window carries the program's icon on a real X display, where window
# managers and task bars read it: _NET_WM_ICON holds every PNG rendition.
#
#   window_icon_x11.sh PROGRAM   (run under xvfb-run; needs xprop)
#
# The window is ended with a signal, so it saves no settings.
set -eu
program=$1
out=$(mktemp)
QT_QPA_PLATFORM=xcb "$program" &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -f "$out"' EXIT
found=no
for _ in $(seq 300); do
  # -len: the default shows only the first few hundred kilobytes.
  if xprop -len 4000000 -name "Dotrelief Toolpath Generation Program" _NET_WM_ICON >"$out" \
    2>/dev/null &&
    grep -q "Icon (16 x 16)" "$out"; then
    found=yes
    break
  fi
  sleep 0.1
done
if [ "$found" != yes ]; then
  echo "no _NET_WM_ICON on the window:" >&2
  cat "$out" >&2
  exit 1
fi
for size in 16 22 24 32 48 64 128 256; do
  if ! grep -q "Icon ($size x $size)" "$out"; then
    echo "_NET_WM_ICON lacks the $size-pixel rendition" >&2
    exit 1
  fi
done
echo "_NET_WM_ICON holds the icon at 16 to 256 pixels"

#!/usr/bin/env bash
# Takes docs/reader-window-manager.png: the skinned sample book as a reader
# meets it, in its browser app window under a real window manager (openbox
# on a virtual X display). Needs the packages xvfb, openbox, imagemagick and
# chromium, and a build (build/tests/reader/books). Run from the repository.
# As root the browser shows a warning bar about its sandbox, so the book is
# run as the user "nobody".
set -euo pipefail
book=build/tests/reader/books/sample-book
display=:77
work=$(mktemp -d)
chmod 755 "$work"
cp "$book" "$work/weaver"
Xvfb "$display" -screen 0 1100x760x24 -nolisten tcp 2>/dev/null & xvfb=$!
sleep 1
DISPLAY=$display openbox 2>/dev/null & wm=$!
sleep 1
run=(env HOME="$work" XDG_DATA_HOME="$work/data" "$work/weaver")
if [ "$(id -u)" = 0 ]; then
  chmod 777 "$work"
  run=(runuser -u nobody -- "${run[@]}")
fi
DISPLAY=$display "${run[@]}" >/dev/null 2>&1 & reader=$!
sleep 7
DISPLAY=$display import -window root "$work/screen.png"
# The window opens at the book's size (640 x 480) in the top left corner.
convert "$work/screen.png" -crop 652x506+0+0 +repage docs/reader-window-manager.png
for pid in $(ps --ppid "$reader" -o pid= || true); do kill "$pid"; done
kill "$reader" "$wm" "$xvfb" 2>/dev/null || true
wait 2>/dev/null || true
rm -rf "$work"

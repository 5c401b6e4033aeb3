#!/usr/bin/env bash
# Installs what is missing, builds everything, compiles the sample book into
# out/sample-book and opens it.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" --parallel

tool="$BUILD_DIR/bookloom/bookloom"
mkdir -p out

# The first installed skin, when there is one.
skin=()
for dir in "$BUILD_DIR"/bookloom/Themes/*/; do
  [ -d "$dir" ] || continue
  skin=(--skin "$(basename "$dir")")
  break
done

book=(examples/sample-book --title "The Weaver's Handbook" --caption title
  --about-dir examples/sample-about --show-contents "${skin[@]}")
"$tool" build "${book[@]}" -o out/sample-book --save-project out/sample-book.ebj
out/sample-book --check
# The same book for Windows: out/sample-book.exe.
"$tool" build "${book[@]}" -o out/sample-book.exe --target windows

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Opening out/sample-book ..."
  exec out/sample-book
fi
if [ -t 0 ] && [ -t 1 ]; then
  # No display, but someone is at the terminal: serve the book and print its
  # address (the first line) for a browser on this machine; Ctrl-C ends it.
  echo "No display to open a window on. Serving the book; open this address in a browser here (Ctrl-C ends):"
  exec out/sample-book --no-browser
fi
cat <<EOF

There is no display here to open the book in. To read it, run

    out/sample-book --no-browser

which prints the book's address on its first line and serves it until you
press Ctrl-C; open that address in a browser on this machine. The project
is saved as out/sample-book.ebj (open it with "bookloom project show"), and
out/sample-book.exe is the same book for Windows.
EOF

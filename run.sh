#!/usr/bin/env bash
# The main job: install what is missing, build the tool, and turn
# examples/sample-book into a project that is then shown.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" --parallel
mkdir -p out
"$BUILD_DIR/bookloom/bookloom" project new examples/sample-book -o out/sample-book.ebj \
  --title "The Weaver's Handbook"
"$BUILD_DIR/bookloom/bookloom" project show out/sample-book.ebj

#!/usr/bin/env bash
# Exports a real HTML manual that nobody here wrote as an EPUB and checks it
# with epubcheck: no error and no warning.
# Usage: check_manual.sh BOOKLOOM MANUAL_DIR
set -euo pipefail
tool=$1 manual=$2
if [ ! -d "$manual" ]; then
  echo "missing manual $manual (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" export "$manual" -o "$work/book.epub" > /dev/null
result=$(java -Xss16m -jar /usr/share/java/epubcheck.jar "$work/book.epub" 2>&1 || true)
echo "$result" | tail -3
echo "$result" | grep -q "Messages: 0 fatals / 0 errors / 0 warnings" || { echo "$result" | grep -E '^(ERROR|WARNING|FATAL)' | head -20; exit 1; }

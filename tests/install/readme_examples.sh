#!/usr/bin/env bash
# Runs the command-line examples of the README as they are written (all but
# the lines that open a window and wait), from the checkout into a scratch
# folder, and checks that they write nothing into the checkout.
set -euo pipefail
source_dir=$1
tool_dir=$2
readme=$source_dir/README.md

# The first sh block after the heading of the command-line section.
block=$(awk '/^## Using the command-line tool/ { section = 1 }
             section && /^```sh$/ { inside = 1; next }
             inside && /^```$/ { exit }
             inside { print }' "$readme")
[ -n "$block" ] || { echo "no example block in $readme" >&2; exit 1; }

# The README's tool folder is the checkout's build/bookloom; this build's may
# lie elsewhere. The window of the eBook and of serve would wait for a reader.
script=$(printf '%s\n' "$block" |
  sed -e "s#\$repo/build/bookloom#$tool_dir#" |
  grep -v -E '^\./weaver( +#.*)?$' | grep -v -E '^bookloom serve ')
outputs="book.ebj tree.dat contents.md weaver summary.json"
before=$(cd "$source_dir" && ls -a . examples)

scratch_parent=$(mktemp -d)
trap 'rm -rf "$scratch_parent"' EXIT
export TMPDIR=$scratch_parent
unset BOOKLOOM_TOOL_FOLDER
(cd "$source_dir" && bash -euo pipefail -c "$script") >/dev/null

# Everything was written in the scratch folder the block made.
scratch=$(find "$scratch_parent" -mindepth 1 -maxdepth 1 -type d | head -n 1)
for f in $outputs; do
  [ -e "$scratch/$f" ] || { echo "the examples did not write $f" >&2; exit 1; }
done
python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); assert d["written"] and d["pages"] > 0' \
  "$scratch/summary.json"
"$scratch/weaver" --check >/dev/null
after=$(cd "$source_dir" && ls -a . examples)
[ "$before" = "$after" ] || { echo "the examples changed the checkout:" >&2; diff <(echo "$before") <(echo "$after") >&2; exit 1; }
echo "readme examples ok"

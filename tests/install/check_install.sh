#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks that the installed tool
# works from there: the launchers, the tool folder, the desktop files.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

for f in bin/bookloom bin/bookloom-studio lib/bookloom/Manual lib/bookloom/Themes lib/bookloom/language \
         share/man/man1/bookloom.1 share/man/man1/bookloom-reader.1 share/bash-completion/completions/bookloom \
         share/zsh/vendor-completions/_bookloom share/fish/vendor_completions.d/bookloom.fish \
         share/applications/bookloom-studio.desktop share/mime/packages/bookloom-studio.xml \
         share/icons/hicolor/48x48/apps/bookloom-studio.png \
         share/icons/hicolor/256x256/mimetypes/application-x-bookloom-project.png; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f" >&2; exit 1; }
done
grep -q '^MimeType=application/x-bookloom-project;' "$prefix/share/applications/bookloom-studio.desktop"
grep -q 'pattern="\*.ebj"' "$prefix/share/mime/packages/bookloom-studio.xml"
grep -q '^\.TH BOOKLOOM 1' "$prefix/share/man/man1/bookloom.1"
grep -q '^\.B \\-\\-save\\-project' "$prefix/share/man/man1/bookloom.1"
grep -q '^\.SH EXIT STATUS' "$prefix/share/man/man1/bookloom-reader.1"
bash -n "$prefix/share/bash-completion/completions/bookloom"
grep -q '^complete -F _bookloom bookloom' "$prefix/share/bash-completion/completions/bookloom"
if command -v groff >/dev/null; then
  # The pages render without a single warning.
  for page in bookloom.1 bookloom-reader.1; do
    warnings=$(groff -man -Tutf8 -ww -z "$prefix/share/man/man1/$page" 2>&1)
    [ -z "$warnings" ] || { echo "$page: $warnings" >&2; exit 1; }
  done
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/bookloom-studio.desktop"
fi

# The installed tool finds its skins through the launcher's link and
# compiles a book that checks itself.
book=$(mktemp -d)
trap 'rm -rf "$prefix" "$book"' EXIT
printf '<html><head><title>Start</title></head><body>Hi</body></html>' > "$book/index.htm"
unset BOOKLOOM_TOOL_FOLDER
"$prefix/bin/bookloom" build "$book" -o "$book/out" --skin Ocean >/dev/null
"$book/out" --check >/dev/null
echo "install ok"

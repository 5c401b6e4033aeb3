#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tool need, as root
# or through sudo. Packages already present are not touched.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache
  zlib1g-dev libdeflate-dev libjpeg62-turbo-dev libgif-dev libicu-dev
  libboost-dev nlohmann-json3-dev
  # The search tests hold the reader's stemmers to the Snowball library.
  libstemmer-dev
  # EPUB export: pages read by libxml2, the container by minizip, pictures by
  # libpng; epubcheck (on Java) checks the books in the tests.
  libxml2-dev libminizip-dev libpng-dev epubcheck default-jre-headless
  # Import of compiled help files; chmcmd (fp-utils) and pandoc make the test books.
  libchm-dev fp-utils pandoc
  # Real manuals the EPUB export is checked on: sphinx, DocBook, doxygen and
  # texinfo output.
  python3.11-doc postgresql-doc-15 git-doc sphinx-doc docbook-xsl-doc-html libjsoncpp-doc gnutls-doc
  googletest libgtest-dev libbenchmark-dev
  chromium zip
  # The studio: Qt 6 Widgets, WebEngine for the page preview, Qt Test.
  qt6-base-dev qt6-webengine-dev qt6-tools-dev libgl-dev
  # The studio's tests and screenshots run on a virtual display.
  xvfb xauth fonts-dejavu-core fonts-wqy-microhei
  # The reader runtime for 32-bit Windows: the MinGW-w64 cross compiler and
  # zlib for it; its tests run it under Wine and sign a book.
  g++-mingw-w64-i686-posix libz-mingw-w64-dev
  # The command-line tool for Windows: the libraries Debian has no MinGW
  # package of are built from Debian's source packages
  # (scripts/windows-deps.sh unpacks them with dpkg-source).
  dpkg-dev xz-utils
  wine wine32 wine64 osslsigncode openssl
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from elsewhere than Debian (with npm built in, which then
# conflicts with Debian's npm package): only the commands matter.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# wine32 is a package of the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"

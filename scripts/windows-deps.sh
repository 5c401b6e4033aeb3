#!/usr/bin/env bash
# Builds the libraries the Windows command-line tool links and Debian has no
# MinGW package of (libdeflate, giflib, libjpeg-turbo, libpng), as static
# libraries for 32-bit Windows, from Debian's own source packages of the
# versions the Linux build links. zlib comes from libz-mingw-w64-dev.
#
#   scripts/windows-deps.sh PREFIX WORK_DIR
#
# PREFIX receives include/ and lib/; WORK_DIR holds the downloaded sources and
# apt's lists for them (the system's apt setup is untouched).
# Done once: a PREFIX that holds all four is left as it is.
set -euo pipefail
prefix=$(realpath -m "$1")
work=$(realpath -m "$2")
here=$(cd "$(dirname "$0")/.." && pwd)
triple=i686-w64-mingw32
cc="$triple-gcc-posix"
ar="$triple-ar"
stamp="$prefix/.windows-deps-2"
[ -f "$stamp" ] && exit 0

mkdir -p "$prefix/include" "$prefix/lib" "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
# The versions Debian 12 installs: its release, updates and security updates,
# fetched from the archives the system's own apt lists name (a mirror or a
# proxy in front of Debian serves the sources as well), else from Debian.
debian_uris() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; break } }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && awk 'tolower($1) == "uris:" { for (i = 2; i <= NF; i++) print $i }' "$f"
  done
}
archive_uri=http://deb.debian.org/debian
security_uri=http://deb.debian.org/debian-security
while read -r uri; do
  uri=${uri%/}
  case "$uri" in
    *debian-security) security_uri=$uri ;;
    *debian) archive_uri=$uri ;;
  esac
done < <(debian_uris | sort -u)
cat > "$work/sources.list" <<SOURCES
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive_uri bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive_uri bookworm-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $security_uri bookworm-security main
SOURCES
apt_options=(-q -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/nonexistent
             -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o Debug::NoLocking=1
             # apt run as root would hand the download to its own user, who
             # may not write the build's folders or the temporary folder.
             -o APT::Sandbox::User=root)
packages=(libdeflate giflib libjpeg-turbo libpng1.6)
(
  cd "$work/src"
  apt-get "${apt_options[@]}" update >/dev/null
  apt-get "${apt_options[@]}" source --download-only "${packages[@]}" >/dev/null
  rm -rf build && mkdir build
  # apt checked each file against the signed index; Debian's patches applied.
  for dsc in ./*.dsc; do dpkg-source --no-check -x "$dsc" "build/$(basename "$dsc" .dsc)" >/dev/null; done
)
src() { ls -d "$work/src/build/$1"_* | head -n1; }
cflags=(-O2 -DNDEBUG)

# Compiles the C files given, in the current folder, into the static
# library lib/$1, on all cores.
archive() {
  local name=$1 objects=() pids=() source object pid
  shift
  mkdir -p "$work/obj/$name"
  for source in "$@"; do
    # Named by the whole path: lib/x86/cpu_features.c and lib/arm/cpu_features.c.
    object="$work/obj/$name/$(echo "${source%.c}" | tr / _).o"
    "$cc" "${cflags[@]}" -I. -c "$source" -o "$object" &
    pids+=($!)
    objects+=("$object")
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  rm -f "$prefix/lib/$name"
  "$ar" rcs "$prefix/lib/$name" "${objects[@]}"
}

# libdeflate: the library alone (its programs are not needed).
d=$(src libdeflate)
(cd "$d" && archive libdeflate.a lib/*.c lib/x86/*.c lib/arm/*.c)
cp "$d/libdeflate.h" "$prefix/include/"

# giflib: the library's files (the rest are its command-line utilities).
d=$(src giflib)
(cd "$d" && archive libgif.a dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c openbsd-reallocarray.c quantize.c)
cp "$d/gif_lib.h" "$prefix/include/"

# libpng: the library with its prebuilt configuration, against MinGW's zlib.
d=$(src libpng1.6)
cp "$d/scripts/pnglibconf.h.prebuilt" "$d/pnglibconf.h"
(cd "$d" && archive libpng.a png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c pngrio.c pngrtran.c pngrutil.c \
  pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c pngwutil.c)
cp "$d/png.h" "$d/pngconf.h" "$d/pnglibconf.h" "$prefix/include/"

# libjpeg-turbo: its own CMake build (it generates its configuration
# headers), without the SIMD code, which would need an assembler.
d=$(src libjpeg-turbo)
cmake -S "$d" -B "$work/obj/jpeg" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -Wno-dev >/dev/null
cmake --build "$work/obj/jpeg" --target jpeg-static >/dev/null
cp "$work/obj/jpeg/libjpeg.a" "$prefix/lib/"
cp "$d/jpeglib.h" "$d/jmorecfg.h" "$d/jerror.h" "$work/obj/jpeg/jconfig.h" "$prefix/include/"

touch "$stamp"

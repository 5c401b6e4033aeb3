#!/bin/sh
# Link launcher of the reader runtime: runs the link command it is given with
# the shared zlib replaced by the static library named first. The core links
# zlib as a shared library for the tool; the runtime is linked statically.
static_zlib="$1"
shift
for arg in "$@"; do
  shift
  case "$arg" in
    */libz.so) set -- "$@" "$static_zlib" ;;
    *) set -- "$@" "$arg" ;;
  esac
done
exec "$@"

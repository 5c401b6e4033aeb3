#!/bin/sh
# Runs a Windows program under Wine in a Wine prefix of its own, made in a
# temporary folder and removed afterwards; exits with the program's status.
#   run_under_wine.sh WINE PROGRAM.exe [ARGS...]
set -u
wine=$1
shift
prefix=$(mktemp -d "${TMPDIR:-/tmp}/bookloom-wine-XXXXXX")
export WINEPREFIX="$prefix" WINEDLLOVERRIDES='mscoree,mshtml=' WINEDEBUG=-all DISPLAY=
"$wine" wineboot --init >/dev/null 2>&1
"$wine" "$@"
status=$?
wineserver -k >/dev/null 2>&1
rm -rf "$prefix"
exit $status

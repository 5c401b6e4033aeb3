#!/usr/bin/env bash
# Builds the core, CLI and reader tests with sanitizers and runs them:
#   scripts/sanitizer-tests.sh address   AddressSanitizer + UndefinedBehaviorSanitizer
#   scripts/sanitizer-tests.sh thread    ThreadSanitizer
# (no argument: both, one after the other). Each kind has its own build tree,
# build-asan/ and build-tsan/ (or SANITIZER_BUILD_PREFIX-asan, ...); only the
# test programs and what they run are built, through ccache when it is there.
set -euo pipefail
cd "$(dirname "$0")/.."
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(address thread)
prefix=${SANITIZER_BUILD_PREFIX:-build}
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # Paths below the checkout count as relative, so that what the trees build
  # alike (the Windows runtime's cross build) is compiled once.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
fi
for kind in "${kinds[@]}"; do
  case $kind in
    address) sanitize=address,undefined dir=$prefix-asan ;;
    thread) sanitize=thread dir=$prefix-tsan ;;
    *) echo "usage: $0 [address|thread]..." >&2; exit 2 ;;
  esac
  echo "== $kind: configuring $dir" >&2
  # Line tables are enough for the reports, and build much faster than full
  # debug information.
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DBOOKLOOM_SANITIZE="$sanitize" -DBOOKLOOM_BUILD_STUDIO=OFF -DBOOKLOOM_BUILD_BENCH=OFF >/dev/null
  # The suites of the three areas, and the programs and books they run.
  mapfile -t suites < <(ninja -C "$dir" -t targets all | sed -n 's/^\(\(core\|cli\|reader\)_[a-z0-9_]*tests\): phony$/\1/p')
  if [ ${#suites[@]} -eq 0 ]; then
    echo "no core, cli or reader test suites found in $dir" >&2
    exit 1
  fi
  echo "== $kind: building ${suites[*]}" >&2
  cmake --build "$dir" --parallel --target bookloom bookloom-reader bookloom_reader_test_books "${suites[@]}"
  # Every finding fails its test: UBSan stops at the first, ASan also on a
  # leak, TSan on a race; the reports name the source lines.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  echo "== $kind: running the core, cli and reader tests" >&2
  ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 900 -L '^(core|cli|reader)$'
done

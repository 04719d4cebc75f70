#!/usr/bin/env bash
# Builds the product twice (a normal build, and one under AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs the whole test suite on each.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

# Two full builds dominate the run: with ccache, a machine that built this
# tree before (in any folder: paths are taken relative to the tree) compiles
# only what changed.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

echo "== format"
bash scripts/check-format.sh

run_suite() {
  local dir=$1; shift
  echo "== configure $dir ($*)"
  cmake -S . -B "$dir" -DZV_BUILD_BENCHMARKS=OFF "${launcher[@]}" "$@" >/dev/null
  echo "== build $dir"
  cmake --build "$dir" -j"$jobs"
  echo "== test $dir"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

run_suite build
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DZV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

# The fuzz targets under libFuzzer for a bounded time (their seed corpora
# already ran as ordinary tests above).
echo "== fuzz"
FUZZ_SECONDS=${FUZZ_SECONDS:-30} bash scripts/fuzz.sh

#!/usr/bin/env bash
# Builds the libFuzzer variant of every fuzz target with clang in build-fuzz
# and runs each for a bounded time over a copy of its seed corpus.
#   FUZZ_SECONDS  seconds per target (default 60)
#   FUZZ_TARGETS  names to run (default: every fuzz/*_fuzz.cpp)
# Crashes and their inputs are left in build-fuzz/fuzz-runs/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
jobs=$(nproc 2>/dev/null || echo 2)
if [ -z "${FUZZ_TARGETS:-}" ]; then
  FUZZ_TARGETS=$(for f in fuzz/*_fuzz.cpp; do basename "$f" _fuzz.cpp; done)
fi

# The libraries get coverage instrumentation and the sanitizers too.
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZV_FUZZ=ON -DZV_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null

status=0
for name in $FUZZ_TARGETS; do
  echo "== fuzz $name for ${seconds}s"
  cmake --build build-fuzz -j"$jobs" --target "${name}_fuzz"
  run=build-fuzz/fuzz-runs/$name
  rm -rf "$run"
  mkdir -p "$run/corpus" "$run/sandbox"
  cp -r "fuzz/corpus/$name/." "$run/corpus/"
  # The same private stores and settings as the corpus test.
  if ! (cd "$run" && HOME=$PWD/sandbox ZVPDF_STORE=$PWD/sandbox/store ZVPDF_MACHINE_STORE=$PWD/sandbox/machine \
        ZVPDF_USER_HIVE=$PWD/sandbox/user.db ZVPDF_MACHINE_HIVE=$PWD/sandbox/machine.db \
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "../../bin/${name}_fuzz" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 corpus); then
    echo "!! $name: the fuzzer found a failure (see $run)" >&2
    status=1
  fi
done
exit $status

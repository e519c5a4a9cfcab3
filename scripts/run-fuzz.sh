#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang in build-fuzz/ and runs each for a fixed
# time on a copy of its seed corpus, so the committed corpus never changes. Fails on any
# crash, leak or broken check; the crashing input is kept in build-fuzz/artifacts/.
# FUZZ_SECONDS overrides the time per target (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
root=$(pwd)
build="$root/build-fuzz"
seconds=${FUZZ_SECONDS:-30}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DLUMIVEX_FUZZ=ON \
  -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_ini fuzz_bmp -j"$(nproc)"

# On tmpfs where there is one: the ini target writes its file several times per input, about
# three times faster there than on disk. Its scratch folder goes inside this one.
work=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"
mkdir -p "$build/artifacts"
for target in ini bmp; do
  cp -r "$root/fuzz/corpus/$target" "$work/corpus-$target"
  dict=()
  [ -f "$root/fuzz/$target.dict" ] && dict=(-dict="$root/fuzz/$target.dict")
  echo "== fuzz_$target for ${seconds}s"
  # Absolute paths: the ini target changes its working folder at start-up.
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" "${dict[@]}" "$work/corpus-$target"
done
echo "fuzzing passed"

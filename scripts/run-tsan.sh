#!/usr/bin/env bash
# Builds the worker pool's, the rasterizer's and the device's tests with ThreadSanitizer in
# build-tsan/ and runs them: the last two draw tiles on all threads. Fails on any reported race.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build-tsan
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVEX_TSAN=ON >/dev/null
cmake --build "$build" --target test_platform_core test_platform_raster test_platform_retained -j"$(nproc)"
export SDL_VIDEODRIVER=dummy
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
for t in test_platform_core test_platform_raster test_platform_retained; do
  echo "== $t under ThreadSanitizer"
  "$build/tests/$t" --gtest_brief=1
done

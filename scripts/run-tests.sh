#!/usr/bin/env bash
# Installs what is missing, builds Lumivex with its tests and runs every test.
# LUMIVEX_SANITIZE=1 builds and runs the tests under AddressSanitizer and UBSan instead;
# LUMIVEX_CLANG=1 builds and runs them with clang, in a build folder of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build-tests
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVEX_WERROR="${CI:+ON}")
if [ "${LUMIVEX_SANITIZE:-0}" = 1 ]; then
  # The sanitizers make the compiler's flow analysis warn falsely; warnings stay errors
  # in the ordinary build.
  build=build-sanitize
  options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVEX_WERROR=OFF -DLUMIVEX_SANITIZE=ON)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
if [ "${LUMIVEX_CLANG:-0}" = 1 ]; then
  build=build-clang
  options+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" ${LUMIVEX_CTEST_ARGS:-}

#!/usr/bin/env bash
# Installs what is missing, builds Lumivex and runs it from its staged folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build -j"$(nproc)" --target lumivex
cd build/stage
exec ./lumivex

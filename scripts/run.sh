#!/usr/bin/env bash
# Builds Spanwell and starts the desktop application (it needs a graphical
# session; the headless driver, build/spanwell-drive, does the rest).
# Arguments after the script's name go to the application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
exec build/spanwell "$@"

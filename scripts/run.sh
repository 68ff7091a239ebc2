#!/usr/bin/env bash
# Builds Spanwell and runs it. Until the desktop application exists this runs
# the headless driver; pass its arguments after the script's name.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
exec build/spanwell-drive "${@:-help}"

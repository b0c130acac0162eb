#!/usr/bin/env bash
# Builds tavira and starts it.
set -euo pipefail

cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.."

bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
# The books live in the user's own folder, never in build/program (see the README).
exec build/program/tavira-start "$@"

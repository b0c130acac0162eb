#!/usr/bin/env bash
# Builds the program (tavira, yearopen, tavira-start and the installation's
# tables; not the tests: tools/test.sh builds those) and starts it.
set -euo pipefail

cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.."

bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target program_folder
# The books live in the user's own folder, never in build/program (see the README).
exec build/program/tavira-start "$@"

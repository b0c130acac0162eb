#!/usr/bin/env bash
# Fuzzes every target of tests/fuzz with libFuzzer (clang), each for SECONDS
# (default 120), starting from its corpus of reproducers.  New inputs go to
# build-fuzz/corpus/NAME, crashes to build-fuzz/artifacts/NAME; a crash ends
# the run with a failure.  Worth adding to tests/fuzz/corpus/NAME once mended.
#   tools/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail

cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.."
seconds=${1:-120}
shift || true

command -v clang++ >/dev/null || { echo "clang++ is not installed (Debian package clang)" >&2; exit 1; }
if [[ ! -f build-fuzz/build.ninja ]]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTAVIRA_LIBFUZZER=ON >/dev/null
fi
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for dir in tests/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
cmake --build build-fuzz -j "${JOBS:-4}" --target "${targets[@]/#/fuzz_}"

status=0
for name in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$name" "build-fuzz/artifacts/$name"
  echo "== $name: ${seconds}s"
  if ! "build-fuzz/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="build-fuzz/artifacts/$name/" "build-fuzz/corpus/$name" "tests/fuzz/corpus/$name" \
      2> "build-fuzz/artifacts/$name.log"; then
    echo "   $name found a fault: build-fuzz/artifacts/$name.log" >&2
    status=1
  fi
  tail -n 2 "build-fuzz/artifacts/$name.log"
done
exit $status

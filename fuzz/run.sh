#!/bin/sh
# Builds the fuzz targets with clang in their own directory and runs each for
# a bounded time from its seed corpus. Usage: fuzz/run.sh [seconds per target]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
build="$top/build-fuzz"
seconds="${1:-60}"

cmake -S "$top" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DXELO_SANITIZE=address,undefined \
  -DXELO_TESTS=OFF \
  -DXELO_FUZZ=ON
cmake --build "$build" --target fuzz_scr fuzz_imagedef fuzz_handover fuzz_drvmap fuzz_xelodoc fuzz_fld \
  fuzz_img_check fuzz_img_import fuzz_csv fuzz_ranges fuzz_web_request

for target in scr imagedef handover drvmap xelodoc fld img_check img_import csv ranges web_request; do
  # New inputs go to a work corpus; the seeds in the tree stay as they are.
  work="$build/corpus-$target"
  mkdir -p "$work" "$build/crashes-$target"
  echo "== fuzz_$target for ${seconds}s"
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -artifact_prefix="$build/crashes-$target/" \
    "$work" "$here/corpus/$target"
done

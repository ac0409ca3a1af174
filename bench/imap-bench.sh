#!/usr/bin/env bash
# corvane on an IMAP account over a slow network and over loopback: builds imap_bench and
# corvane (the bench preset), then runs imap_bench with each delay, each time on a Dovecot of
# its own in a temporary directory (see README.md, "An IMAP account over a slow network").
#
#   CORVANE_CORPUS_DIR          the corpus (default: where fetch-corpus.sh puts it)
#   CORVANE_BENCH_REPETITIONS   rounds for each delay (default 3)
#   CORVANE_IMAP_DELAYS         delays each way in ms (default "25 0")
#   CORVANE_BENCH_PRESET        the CMake preset to build and measure (default bench)
set -euo pipefail
cd "$(dirname "$0")/.."

preset="${CORVANE_BENCH_PRESET:-bench}"
rounds="${CORVANE_BENCH_REPETITIONS:-3}"
delays="${CORVANE_IMAP_DELAYS:-25 0}"

cmake --preset "$preset" -DCORVANE_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset "$preset" -j6 --target imap_bench
case "$preset" in
  default) build=build ;;
  *) build="build-$preset" ;;
esac
for delay in $delays; do
  "$build/bench/imap_bench" --delay-ms "$delay" --rounds "$rounds"
done

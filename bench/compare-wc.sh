#!/usr/bin/env bash
# Measures training and scoring on the whole corpus against `wc -w` reading the same files,
# and prints the ratios. `wc -w` stands for the least work a tool that reads every byte and
# splits it into words can do; the ratios make the figures comparable across machines.
#
#   CORVANE_CORPUS_DIR         message directory (default: where fetch-corpus.sh puts it)
#   CORVANE_BENCH_REPETITIONS  runs of each measurement; the best counts (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."

corpus="${CORVANE_CORPUS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane/spam-assassin/messages}"
reps="${CORVANE_BENCH_REPETITIONS:-5}"
export CORVANE_CORPUS_DIR="$corpus"

if [ ! -d "$corpus" ]; then
  echo "No corpus in $corpus: run bench/fetch-corpus.sh first (or set CORVANE_CORPUS_DIR)." >&2
  exit 1
fi

cmake --preset bench >/dev/null
cmake --build --preset bench --target quastor_bench

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# The same files the benchmark loads: <group>/<message>, nothing at the top level.
find "$corpus" -mindepth 2 -maxdepth 2 -type f -print0 | sort -z >"$tmp/files"

# One wc process over all files, in the environment's locale: on this machine wc is faster
# under C.UTF-8 than under C, so that is the stricter baseline.
# The first run also brings the files into the page cache; the benchmark reads from memory.
best_ns=""
for _ in $(seq "$reps"); do
  start=$(date +%s%N)
  wc -w --files0-from="$tmp/files" >/dev/null
  end=$(date +%s%N)
  ns=$((end - start))
  if [ -z "$best_ns" ] || [ "$ns" -lt "$best_ns" ]; then
    best_ns=$ns
  fi
done

build-bench/bench/quastor_bench --benchmark_repetitions="$reps" \
  --benchmark_display_aggregates_only=true --benchmark_out="$tmp/bench.json" --benchmark_out_format=json

node - "$tmp/bench.json" "$best_ns" "$reps" <<'EOF'
const fs = require('fs');
const [file, wcNs, reps] = process.argv.slice(2);
const { benchmarks } = JSON.parse(fs.readFileSync(file, 'utf8'));
const seconds = { ns: 1e-9, us: 1e-6, ms: 1e-3, s: 1 };

// The fastest repetition, in seconds, and its throughput.
function best(name) {
  const runs = benchmarks.filter(
    (b) => b.run_type === 'iteration' && b.run_name.split('/')[0] === name);
  if (runs.length === 0) throw new Error(`no results for ${name}`);
  const run = runs.reduce((a, b) => (b.real_time < a.real_time ? b : a));
  return { time: run.real_time * seconds[run.time_unit], bytesPerSecond: run.bytes_per_second };
}

const train = best('BM_Train');
const score = best('BM_ProcessMail');
const corpusBytes = train.bytesPerSecond * train.time;
const wc = { time: Number(wcNs) * 1e-9 };
wc.bytesPerSecond = corpusBytes / wc.time;

const rows = [
  ['wc -w', wc, ''],
  ['training', train, 2],
  ['scoring', score, 3],
];
console.log(`\nBest of ${reps} runs over the whole corpus:\n`);
console.log('             seconds      MB/s   x wc -w   target');
for (const [name, m, target] of rows) {
  const ratio = m.time / wc.time;
  const verdict = target === '' ? '' : `<= ${target}  ${ratio <= target ? 'met' : 'missed'}`;
  const line = name.padEnd(10) + m.time.toFixed(3).padStart(10) +
    (m.bytesPerSecond / 1e6).toFixed(1).padStart(10) + ratio.toFixed(2).padStart(10);
  console.log(`${line}   ${verdict}`.trimEnd());
}
EOF

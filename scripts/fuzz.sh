#!/usr/bin/env bash
# Fuzzes every parser of outside input with libFuzzer, under AddressSanitizer and
# UndefinedBehaviorSanitizer: installs what is missing, builds the preset fuzz (build-fuzz/),
# and runs each target in fuzz/ for SECONDS (default 30) from its seed corpus in
# fuzz/corpus/<target>/ (with the dictionary fuzz/<target>.dict where there is one), up to
# four at a time at low priority. Targets that work on a Maildir make it in /dev/shm when there
# is one, so that they do not wait on the disk.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 3600 mime_text
#
# Inputs that find new paths collect in build-fuzz/corpus/<target>/ (the seed corpus in the
# repository is only read). A crash, a sanitizer report, a leak, a failed check or an input
# that runs longer than 25 s is a finding: its input is kept as
# fuzz/findings/<target>-crash-... (or -leak-, -timeout-, -oom-), the run goes on with the next
# target, and the script exits 1 at the end. Replay one with build-fuzz/fuzz/<target>_fuzzer FILE.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

for target in "${targets[@]}"; do
  if [ ! -x "build-fuzz/fuzz/${target}_fuzzer" ] || [ ! -d "fuzz/corpus/$target" ]; then
    echo "fuzz: no target $target (expected build-fuzz/fuzz/${target}_fuzzer and fuzz/corpus/$target)" >&2
    exit 2
  fi
done
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

# Runs one target; its exit status is libFuzzer's, its log build-fuzz/fuzz-<target>.log.
run_target() {
  local target="$1"
  local work="build-fuzz/corpus/$target"
  local dictionary=()
  if [ -f "fuzz/$target.dict" ]; then dictionary=(-dict="fuzz/$target.dict"); fi
  mkdir -p "$work"
  # Large enough to cross the 32 KiB chunks in which the classifier reads.
  nice -n 19 "build-fuzz/fuzz/${target}_fuzzer" "$work" "fuzz/corpus/$target" "${dictionary[@]}" \
    -max_total_time="$seconds" -timeout=25 -max_len=40000 -print_final_stats=1 \
    -artifact_prefix="fuzz/findings/$target-" >"build-fuzz/fuzz-$target.log" 2>&1
}

report() {
  local target="$1" status="$2" log="build-fuzz/fuzz-$1.log"
  echo "fuzz: $target ran ${seconds}s" >&2
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done )' "$log" | sed "s/^/  /" >&2 || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz: FINDING in $target (exit $status); the report:" >&2
    # What was found, where in our code, and the input that shows it.
    grep -E "ERROR:|SUMMARY:|runtime error|Test unit written|^ +#[0-9]+ .*/(fuzz|classifier|platform|addin|client)/[^ ]*\.(cpp|h):[0-9]+" \
      "$log" | head -n 20 >&2 || true
    failed+=("$target")
  fi
}

# Four at a time: the targets use one core each, and the machine is shared.
mkdir -p fuzz/findings
failed=()
parallel=4
for ((first = 0; first < ${#targets[@]}; first += parallel)); do
  batch=("${targets[@]:first:parallel}")
  pids=()
  for target in "${batch[@]}"; do
    run_target "$target" &
    pids+=("$!")
  done
  for i in "${!batch[@]}"; do
    status=0
    wait "${pids[$i]}" || status=$?
    report "${batch[$i]}" "$status"
  done
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz: findings in ${failed[*]}; inputs in fuzz/findings/, logs in build-fuzz/fuzz-*.log" >&2
  exit 1
fi
echo "fuzz: no findings in ${targets[*]} (${seconds}s each)" >&2

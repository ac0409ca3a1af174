# Shared by the benchmarks on the corpus's fixed split (training from easy-ham-1 and spam-1,
# the mail filtered or scanned from easy-ham-2, hard-ham-1 and spam-2). Sourced, not run.

corpus="${CORVANE_CORPUS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/corvane/spam-assassin/messages}"

# Ends the benchmark unless every group of the split is in $corpus and /usr/bin/time is there.
require_split() {
  local group
  for group in easy-ham-1 spam-1 easy-ham-2 hard-ham-1 spam-2; do
    if [ ! -d "$corpus/$group" ]; then
      echo "No $group in $corpus: run bench/fetch-corpus.sh first (or set CORVANE_CORPUS_DIR)." >&2
      exit 1
    fi
  done
  [ -x /usr/bin/time ] || { echo "/usr/bin/time is needed: apt-get install time" >&2; exit 1; }
}

# bogofilter comes from Debian's packages; it is installed here when missing (for the
# benchmarks only: nothing else needs it).
require_bogofilter() {
  if ! command -v bogofilter >/dev/null; then
    echo "Installing bogofilter from Debian's packages (for this benchmark only)" >&2
    apt-get install -y bogofilter >/dev/null || {
      echo "bogofilter is needed: apt-get install bogofilter" >&2
      exit 1
    }
  fi
}

# Points corvane's home, settings, data, caches and registry into the directory $1, and away
# from any display, so that a benchmark reads and writes nothing of the user's.
isolate_home() {
  export HOME="$1/home" XDG_CONFIG_HOME="$1/config" XDG_DATA_HOME="$1/data"
  export XDG_CACHE_HOME="$1/cache" XDG_DOCUMENTS_DIR="$1/documents" XDG_STATE_HOME="$1/state"
  export CORVANE_REGISTRY="$1/registry.db"
  unset DISPLAY WAYLAND_DISPLAY
  mkdir -p "$HOME"
}

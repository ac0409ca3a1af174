// Where the benchmarks find the corpus that bench/fetch-corpus.sh extracts.
#ifndef BENCH_CORPUS_DIR_H
#define BENCH_CORPUS_DIR_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

// CORVANE_CORPUS_DIR, else the cache directory the fetch script writes to.
inline std::filesystem::path CorpusDir() {
  if (const char* dir = std::getenv("CORVANE_CORPUS_DIR"); dir != nullptr && *dir != '\0') {
    return dir;
  }
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path cache = xdg != nullptr && *xdg != '\0' ? std::filesystem::path(xdg)
                                : home != nullptr ? std::filesystem::path(home) / ".cache"
                                                  : std::filesystem::path(".cache");
  return cache / "corvane" / "spam-assassin" / "messages";
}

// The entries of `dir`, sorted, so that every run sees the messages in the same order.
inline std::vector<std::filesystem::path> SortedEntries(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> entries;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    entries.push_back(entry.path());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

#endif  // BENCH_CORPUS_DIR_H

// Throughput of the classifier on a real mail corpus: training, table computation, scoring,
// and the training data file. Messages are loaded into memory first so that disk reads are
// not measured. Run bench/fetch-corpus.sh first, or point CORVANE_CORPUS_DIR at a directory
// of <group>/<message> files; groups whose name starts with "spam" are spam.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "corpus_dir.h"
#include "discard_cout.h"
#include "quastor.h"

namespace fs = std::filesystem;

namespace {

struct Message {
  std::string text;
  bool spam;
};

struct Corpus {
  std::vector<Message> messages;
  std::int64_t bytes = 0;
};

Corpus corpus;

bool LoadCorpus(const fs::path& dir) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    return false;
  }
  for (const auto& group : SortedEntries(dir)) {
    if (!fs::is_directory(group)) {
      continue;
    }
    const bool spam = group.filename().string().starts_with("spam");
    for (const auto& file : SortedEntries(group)) {
      std::ifstream in(file, std::ios::binary);
      std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      corpus.bytes += static_cast<std::int64_t>(text.size());
      corpus.messages.push_back({std::move(text), spam});
    }
  }
  return !corpus.messages.empty();
}

void TrainAll(Quastor& quastor) {
  std::istringstream stream;
  quastor.StartTraining();
  for (const auto& message : corpus.messages) {
    stream.str(message.text);
    stream.clear();
    if (message.spam) {
      quastor.AddSpam(stream);
    } else {
      quastor.AddNonSpam(stream);
    }
  }
  quastor.EndTraining();
}

// One engine trained on the whole corpus, shared by the benchmarks that need one.
Quastor& Trained() {
  static Quastor quastor = [] {
    Quastor q;
    TrainAll(q);
    return q;
  }();
  return quastor;
}

// Private scratch directory for training data files, removed at exit.
const fs::path& ScratchDir() {
  struct Scratch {
    fs::path path;
    Scratch() {
      std::string pattern = (fs::temp_directory_path() / "corvane-bench-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) {
        std::cerr << "cannot create a temporary directory\n";
        std::exit(1);
      }
      path = pattern;
    }
    ~Scratch() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  };
  static const Scratch scratch;
  return scratch.path;
}

void SetCorpusCounters(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus.messages.size()));
  state.SetBytesProcessed(state.iterations() * corpus.bytes);
}

// A whole training pass: every message tokenized and counted, then the table computed.
void BM_Train(benchmark::State& state) {
  Quastor quastor;
  for (auto _ : state) {
    TrainAll(quastor);
  }
  SetCorpusCounters(state);
}

void BM_EndTraining(benchmark::State& state) {
  Quastor& quastor = Trained();
  for (auto _ : state) {
    quastor.EndTraining();
  }
}

void BM_ProcessMail(benchmark::State& state) {
  Quastor& quastor = Trained();
  DiscardCout discard;
  std::istringstream stream;
  for (auto _ : state) {
    for (const auto& message : corpus.messages) {
      stream.str(message.text);
      stream.clear();
      benchmark::DoNotOptimize(quastor.ProcessMail(stream));
    }
  }
  SetCorpusCounters(state);
}

void SetFileCounters(benchmark::State& state, const fs::path& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  state.SetBytesProcessed(error ? 0 : state.iterations() * static_cast<std::int64_t>(size));
  state.counters["file_bytes"] = error ? 0.0 : static_cast<double>(size);
}

void BM_SaveTrainingData(benchmark::State& state) {
  Quastor& quastor = Trained();
  const fs::path file = ScratchDir() / "save.dat";
  for (auto _ : state) {
    quastor.SaveTrainingData(file.string());
  }
  SetFileCounters(state, file);
}

void BM_LoadTrainingData(benchmark::State& state) {
  const fs::path file = ScratchDir() / "load.dat";
  Trained().SaveTrainingData(file.string());
  Quastor quastor;
  for (auto _ : state) {
    quastor.LoadTrainingData(file.string());
  }
  SetFileCounters(state, file);
}

// Wall time, since that is what the comparison with other tools is made in.
void Configure(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Train)->Apply(Configure);
BENCHMARK(BM_EndTraining)->Apply(Configure);
BENCHMARK(BM_ProcessMail)->Apply(Configure);
BENCHMARK(BM_SaveTrainingData)->Apply(Configure);
BENCHMARK(BM_LoadTrainingData)->Apply(Configure);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  const fs::path dir = CorpusDir();
  if (!LoadCorpus(dir)) {
    std::cerr << "No messages in " << dir.string() << ".\n"
              << "Run bench/fetch-corpus.sh to fetch the corpus, or set CORVANE_CORPUS_DIR "
                 "to a directory of <group>/<message> files.\n";
    return 1;
  }
  std::cerr << "Corpus: " << corpus.messages.size() << " messages, " << corpus.bytes
            << " bytes from " << dir.string() << "\n";
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

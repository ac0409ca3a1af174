// Throughput and memory of the add-in's Inbox scan on real mail: N messages of the corpus are
// delivered unread into a fresh Maildir, the classifier is trained on the whole corpus, and
// ScanInbox runs once over the Inbox through MAPI, moving what scores as spam.
//
//   scan_inbox_bench [N]         scans N messages (default: all of the corpus)
//   scan_inbox_bench --list [N]  prints the corpus files those N messages are copied from
//
// The N messages are spread evenly over the corpus (sorted by group and file name), so every
// N holds spam and nonspam in about the corpus's proportion. The results are "name: value"
// lines on standard output; bench/compare-scan.sh reads them.
//
// Memory, in three figures: the scan's peak, from a high-water mark reset (/proc/self/clear_refs)
// once training and setup are done and free heap has been given back to the system, so that
// memory freed by training cannot hide growth; the Inbox's contents table made on its own
// beforehand, which is what the scan holds for all N messages; and the heap still in use after
// the scan, which would show anything the scan keeps per message.
//
// Run with LD_LIBRARY_PATH set to the build's lib/ directory: the add-in finds libstorewick.so
// beside its own module, and here its code is linked into this program instead.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "corpus_dir.h"
#include "discard_cout.h"
#include "storewick_binding.h"
#include "testing/mail_fixture.h"
#include "inbox_scan.h"
#include "training_state.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSpamFolderPath = "Mailbox/Corvane";
constexpr const char* kSpamFolder = "Corvane";  // its Maildir++ name

// A path as a plain string: a std::filesystem::path keeps its components as well, which would
// put megabytes of file names into the figures.
struct CorpusFile {
  std::string path;
  bool spam;
};

// Every message file <group>/<name>, groups and files in sorted order; groups whose name
// starts with "spam" are spam.
std::vector<CorpusFile> ListCorpus(const fs::path& dir) {
  std::vector<CorpusFile> files;
  for (const auto& group : SortedEntries(dir)) {
    if (!fs::is_directory(group)) continue;
    const bool spam = group.filename().string().starts_with("spam");
    for (const auto& file : SortedEntries(group)) {
      if (fs::is_regular_file(file)) files.push_back({file.string(), spam});
    }
  }
  return files;
}

// `count` files spread evenly over `corpus`, in corpus order.
std::vector<CorpusFile> Spread(const std::vector<CorpusFile>& corpus, std::size_t count) {
  std::vector<CorpusFile> picked;
  picked.reserve(count);
  for (std::size_t i = 0; i < count; ++i) picked.push_back(corpus[i * corpus.size() / count]);
  return picked;
}

void Train(Quastor& quastor, const std::vector<CorpusFile>& corpus) {
  quastor.StartTraining();
  for (const CorpusFile& file : corpus) {
    std::ifstream message(file.path, std::ios::binary);
    if (file.spam) {
      quastor.AddSpam(message);
    } else {
      quastor.AddNonSpam(message);
    }
  }
  quastor.EndTraining();
}

struct Delivered {
  std::uintmax_t bytes = 0;
  std::uintmax_t largest = 0;  // the largest message's size
};

// Copies the files into the Inbox's new/, unread, under unique names that sort in delivery
// order (the order the contents table gives). Nothing when a copy fails.
std::optional<Delivered> Deliver(const std::vector<CorpusFile>& files, const fs::path& newDir) {
  const auto firstSecond = std::time(nullptr) - static_cast<std::time_t>(files.size());
  const std::string process = ".P" + std::to_string(::getpid()) + "Q";
  Delivered delivered;
  std::error_code error;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string name = std::to_string(firstSecond + static_cast<std::time_t>(i)) + process +
                             std::to_string(i) + ".corvane-bench";
    if (!fs::copy_file(files[i].path, newDir / name, error)) {
      std::cerr << "cannot copy " << files[i].path << ": " << error.message() << "\n";
      return std::nullopt;
    }
    const std::uintmax_t size = fs::file_size(newDir / name, error);
    if (error) {
      std::cerr << "cannot read the size of " << name << ": " << error.message() << "\n";
      return std::nullopt;
    }
    delivered.bytes += size;
    delivered.largest = std::max(delivered.largest, size);
  }
  return delivered;
}

std::size_t CountMessages(const MailFixture& mail, const std::string& folder) {
  return mail.Files(folder, "new").size() + mail.Files(folder, "cur").size();
}

// A "Vm...:" field of /proc/self/status, in kB; -1 when it cannot be read.
long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  long kb = -1;
  while (status >> name) {
    if (name == field + ":") {
      status >> kb;
      return kb;
    }
    status.ignore(4096, '\n');
  }
  return -1;
}

// Resets the peak resident set size (VmHWM) to the current one.
bool ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// Memory of the Inbox's contents table, made as the scan makes it and then dropped, in kB
// above the resident size before: what it keeps, and the peak while it is made.
struct TableMemory {
  long kept;
  long peak;
};

std::optional<TableMemory> MeasureContentsTable(IMsgStore* store) {
  ComPtr<IMAPIFolder> inbox;
  if (FAILED(storewick::OpenInbox(store, inbox.Put()))) return std::nullopt;
  ::malloc_trim(0);
  if (!ResetPeakRss()) return std::nullopt;
  const long before = StatusKb("VmRSS");
  ComPtr<IMAPITable> table;
  if (FAILED(inbox->GetContentsTable(0, table.Put()))) return std::nullopt;
  SizedSPropTagArray<1> columns{1, {PR_ENTRYID}};
  table->SetColumns(AsPropTagArray(columns), 0);
  SRestriction unread{};
  unread.rt = RES_BITMASK;
  unread.res.resBitMask = SBitMaskRestriction{BMR_EQZ, PR_MESSAGE_FLAGS, MSGFLAG_READ};
  table->Restrict(&unread, 0);
  ::malloc_trim(0);
  return TableMemory{StatusKb("VmRSS") - before, StatusKb("VmHWM") - before};
}

struct Options {
  bool list = false;
  std::optional<std::size_t> count;  // all of the corpus when absent
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--list") {
      options.list = true;
    } else if (!options.count && !argument.empty() &&
               argument.find_first_not_of("0123456789") == std::string::npos &&
               argument.size() < 10 && std::stoul(argument) > 0) {
      options.count = std::stoul(argument);
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Trains a classifier on the whole corpus (the scanned messages included) and saves it as a
// training data file, as the add-in gets one; the trainer's memory goes with it.
void WriteTrainingFile(const std::vector<CorpusFile>& corpus, const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  Quastor trainer;
  Train(trainer, corpus);
  trainer.SaveTrainingData(path);
  const std::chrono::duration<double> time = std::chrono::steady_clock::now() - start;
  std::cerr << "trained on " << corpus.size() << " messages in " << time.count() << " s\n";
}

int Scan(const std::vector<CorpusFile>& corpus, const std::vector<CorpusFile>& inbox) {
  MailFixture mail;
  if (mail.session() == nullptr) {
    std::cerr << "cannot log on to the benchmark's Maildir\n";
    return 1;
  }
  const std::optional<Delivered> delivered = Deliver(inbox, mail.FolderPath("") / "new");
  if (!delivered) return 1;
  const std::string trainingFile = mail.dir().File("training.dat");
  WriteTrainingFile(corpus, trainingFile);

  ComPtr<IMsgStore> store;
  if (storewick::OpenDefaultMessageStore(mail.session(), store.Put()) != S_OK ||
      !storewick::VerifyFolderPath(store.Get(), kSpamFolderPath, true)) {
    std::cerr << "cannot open the store or make " << kSpamFolderPath << "\n";
    return 1;
  }
  settings::Values settings;
  settings.spamFolder = kSpamFolderPath;
  settings.trainingFile = trainingFile;
  Quastor filter;
  const HeldTraining held = LoadTraining(filter, settings.trainingFile);
  const std::optional<TableMemory> table = MeasureContentsTable(store.Get());

  ::malloc_trim(0);
  const bool peakReset = ResetPeakRss();
  const long rssBefore = StatusKb("VmRSS");
  const auto heapBefore = static_cast<long long>(::mallinfo2().uordblks);
  std::chrono::duration<double> seconds{};
  {
    DiscardCout discard;
    const auto start = std::chrono::steady_clock::now();
    ScanInbox(store.Get(), settings, filter, held);
    seconds = std::chrono::steady_clock::now() - start;
  }
  const long peak = StatusKb("VmHWM");
  const long long heapKept = static_cast<long long>(::mallinfo2().uordblks) - heapBefore;
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);

  const std::size_t moved = CountMessages(mail, kSpamFolder);
  const std::size_t left = CountMessages(mail, "");
  const auto spam =
      std::count_if(inbox.begin(), inbox.end(), [](const CorpusFile& f) { return f.spam; });
  std::cout << "messages: " << inbox.size() << "\n"
            << "bytes: " << delivered->bytes << "\n"
            << "largest message: " << delivered->largest << "\n"
            << "spam: " << spam << "\n"
            << "table read size: " << settings.tableReadSize << "\n"
            << "spam threshold: " << settings.spamThreshold << "\n"
            << "seconds: " << seconds.count() << "\n"
            << "messages/s: " << static_cast<double>(inbox.size()) / seconds.count() << "\n"
            << "MB/s: " << static_cast<double>(delivered->bytes) / 1e6 / seconds.count() << "\n"
            << "moved: " << moved << "\n"
            << "left in Inbox: " << left << "\n"
            << "process peak RSS: " << usage.ru_maxrss << " kB\n"
            << "heap kept after scan: " << heapKept / 1024 << " kB\n"
            << "RSS before scan: " << rssBefore << " kB\n";
  if (peakReset && table) {
    std::cout << "peak RSS in scan: " << peak << " kB\n"
              << "scan growth: " << peak - rssBefore << " kB\n"
              << "contents table: " << table->kept << " kB\n"
              << "contents table peak: " << table->peak << " kB\n";
  } else {
    std::cerr
        << "cannot reset the peak RSS (/proc/self/clear_refs): no memory figures of the scan\n";
  }
  if (moved + left != inbox.size()) {
    std::cerr << "messages lost or duplicated: " << moved << " moved + " << left << " left, "
              << inbox.size() << " delivered\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    std::cerr << "usage: " << argv[0] << " [--list] [N]\n";
    return 2;
  }
  const fs::path dir = CorpusDir();
  const std::vector<CorpusFile> corpus = ListCorpus(dir);
  if (corpus.empty()) {
    std::cerr << "No messages in " << dir.string() << ".\n"
              << "Run bench/fetch-corpus.sh to fetch the corpus, or set CORVANE_CORPUS_DIR "
                 "to a directory of <group>/<message> files.\n";
    return 1;
  }
  const std::size_t count = options->count.value_or(corpus.size());
  if (count > corpus.size()) {
    std::cerr << "The corpus has only " << corpus.size() << " messages.\n";
    return 2;
  }
  const std::vector<CorpusFile> inbox = Spread(corpus, count);
  if (options->list) {
    for (const CorpusFile& file : inbox) std::cout << file.path << "\n";
    return 0;
  }
  if (!storewick::IsBound()) {
    std::cerr << "libstorewick.so not found: set LD_LIBRARY_PATH to the build's lib/ directory.\n";
    return 1;
  }
  return Scan(corpus, inbox);
}

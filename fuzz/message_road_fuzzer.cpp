// A message's whole road on any bytes as its file: delivered to the Inbox of a real Maildir,
// listed in the Inbox's contents table as a scan lists it, opened by its entry identifier and
// read as the scan reads it (message_text.h), then scored by a trained classifier. The table
// lists the message, the text starts with the file's own header block (a NUL byte read as a
// space, as the store gives every string), the raw content is the file's bytes, and the score is a
// probability that does not change when the message is scored again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "message_text.h"
#include "platform/storewick.h"
#include "quastor.h"
#include "table_rows.h"
#include "testing/mail_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "1700000000.M1P1.fuzz";

struct World {
  fs::path root;
  std::unique_ptr<MailFixture> mail;
  ComPtr<IMsgStore> store;
  ComPtr<IMAPIFolder> inbox;
  Quastor filter;
};

World* world = nullptr;

// The header block as mime_text.h states it: up to the first empty line, or the whole file.
std::optional<std::string> HeaderBlock(std::string_view file) {
  std::size_t lineStart = 0;
  for (std::size_t end; (end = file.find('\n', lineStart)) != std::string_view::npos;
       lineStart = end + 1) {
    const std::string_view line = file.substr(lineStart, end - lineStart);
    if (line.empty() || line == "\r") {
      if (lineStart == 0) return std::nullopt;
      return std::string(file.substr(0, lineStart));
    }
  }
  if (file.empty()) return std::nullopt;
  return std::string(file);
}

void Train() {
  world->filter.StartTraining();
  for (const char* spam : {"Subject: cheap pills\n\nbuy cheap pills now, viagra casino winner\n",
                           "Subject: you won\n\nclaim your lottery prize money now\n"}) {
    std::istringstream message(spam);
    world->filter.AddSpam(message);
  }
  for (const char* ham : {"Subject: meeting\n\nthe build is green, see you at the review\n",
                          "Subject: lunch\n\nshall we have lunch on friday with the team\n"}) {
    std::istringstream message(ham);
    world->filter.AddNonSpam(message);
  }
  world->filter.EndTraining();
}

// The entry identifiers of the Inbox's contents table, unread first, as a scan reads it.
std::vector<std::string> ListedEntryIds() {
  ComPtr<IMAPITable> table;
  if (FAILED(world->inbox->GetContentsTable(0, table.Put()))) std::abort();
  SizedSPropTagArray<1> columns{1, {PR_ENTRYID}};
  if (FAILED(table->SetColumns(AsPropTagArray(columns), 0))) std::abort();
  SRestriction unread{};
  unread.rt = RES_BITMASK;
  unread.res.resBitMask = SBitMaskRestriction{BMR_EQZ, PR_MESSAGE_FLAGS, MSGFLAG_READ};
  table->Restrict(&unread, 0);
  std::vector<std::string> ids;
  for (;;) {
    RowSet rows;
    if (FAILED(table->QueryRows(100, 0, rows.Put()))) std::abort();
    if (rows->cRows == 0) break;
    for (ULONG i = 0; i < rows->cRows; ++i) {
      std::optional<std::string> id = EntryIdOf(rows->aRow[i]);
      if (!id) std::abort();
      ids.push_back(std::move(*id));
    }
  }
  return ids;
}

std::optional<std::string> RawContent(const std::string& entryId) {
  std::string id = entryId;
  ULONG type = 0;
  ComPtr<IUnknown> object;
  if (FAILED(world->store->OpenEntry(static_cast<ULONG>(id.size()),
                                     reinterpret_cast<LPENTRYID>(id.data()), nullptr,
                                     MAPI_BEST_ACCESS, &type, object.Put()))) {
    return std::nullopt;
  }
  ComPtr<IMAPIProp> message;
  if (FAILED(object.As(&message))) std::abort();
  LPSPropValue value = nullptr;
  if (FAILED(HrGetOneProp(message.Get(), PR_INTERNET_CONTENT, &value))) return std::nullopt;
  std::string raw(reinterpret_cast<const char*>(value->Value.bin.lpb), value->Value.bin.cb);
  MAPIFreeBuffer(value);
  return raw;
}

float Score(const std::string& text) {
  std::stringstream stream(text);
  return world->filter.ProcessMail(stream);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::string root = (fs::temp_directory_path() / "corvane-fuzz-XXXXXX").string();
  if (::mkdtemp(root.data()) == nullptr) std::abort();
  ::setenv("TMPDIR", root.c_str(), 1);
  std::cout.setstate(std::ios::failbit);  // the classifier's trace lines
  world = new World;
  world->root = root;
  world->mail = std::make_unique<MailFixture>();
  if (FAILED(OpenDefaultMessageStore(world->mail->session(), world->store.Put())) ||
      FAILED(OpenInbox(world->store.Get(), world->inbox.Put()))) {
    std::abort();
  }
  Train();
  std::atexit([] {
    world->inbox = nullptr;
    world->store = nullptr;
    world->mail.reset();
    std::error_code ignored;
    fs::remove_all(world->root, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  world->mail->Deliver("", "new", kFileName, file);

  const std::vector<std::string> ids = ListedEntryIds();
  if (ids.size() != 1) std::abort();
  const MessageText read = ReadMessageText(world->store.Get(), ids[0]);
  if (read.reading != MessageReading::kRead) std::abort();
  const std::string* const text = &read.text;
  if (std::optional<std::string> headers = HeaderBlock(file)) {
    std::replace(headers->begin(), headers->end(), '\0', ' ');
    if (!text->starts_with(*headers)) std::abort();
  }
  if (RawContent(ids[0]) != file) std::abort();

  const float score = Score(*text);
  if (!(score >= 0.0f && score <= 1.0f) || Score(*text) != score) std::abort();

  fs::remove(world->mail->FolderPath("") / "new" / kFileName);
  return 0;
}

/*
 * Converts EntryId values to the bytes that clients hold and back again. Encoding checks nothing
 * and writes the fields as they stand, while decoding validates each name before it returns an
 * identifier, so the two are inverses only for valid names. AllocateEntryId runs the encoder and
 * copies its result into a MAPI buffer.
 */
#include "entry_id.h"

#include <cstring>
#include <string_view>

#include "maildir_folders.h"

namespace mapi {
namespace {

constexpr char kFormat = 1;

std::string InfoPartOf(std::string_view fileName) {
  return std::string(fileName.substr(UniqueNameOf(fileName).size()));
}

}  // namespace

EntryId EntryId::Message(std::string folder, const MessageFile& file) {
  return {EntryKind::kMessage, std::move(folder), std::string(UniqueNameOf(file.name)), file};
}

bool SameEntry(const EntryId& a, const EntryId& b) {
  return a.kind == b.kind && a.folder == b.folder && a.unique == b.unique;
}

std::string EncodeEntryId(const EntryId& id) {
  std::string bytes{kFormat, static_cast<char>(id.kind)};
  if (id.kind == EntryKind::kFolder) bytes += id.folder;
  if (id.kind == EntryKind::kMessage) {
    // A message "17.a" in folder "Work", last seen as cur/17.a:2,S, gets the payload
    // "Work/17.a/c:2,S". The second slash is written even when there is no hint.
    bytes += id.folder + "/" + id.unique + "/";
    if (id.file) {
      bytes += id.file->directory == MessageDirectory::kNew ? 'n' : 'c';
      bytes += InfoPartOf(id.file->name);
    }
  }
  return bytes;
}

std::optional<EntryId> DecodeEntryId(const BYTE* bytes, ULONG size) {
  if (bytes == nullptr || size < 2 || bytes[0] != kFormat) return std::nullopt;
  const std::string_view payload(reinterpret_cast<const char*>(bytes) + 2, size - 2);
  EntryId id;
  id.kind = static_cast<EntryKind>(bytes[1]);
  switch (id.kind) {
    case EntryKind::kStore:
    case EntryKind::kRoot:
    case EntryKind::kTop:
      if (!payload.empty()) return std::nullopt;
      return id;
    case EntryKind::kFolder:
      if (!IsValidFolderName(payload)) return std::nullopt;
      id.folder = payload;
      return id;
    case EntryKind::kMessage: {
      const std::size_t first = payload.find('/');
      const std::size_t second =
          first == std::string_view::npos ? first : payload.find('/', first + 1);
      // Both slashes are required; only what follows the second may be missing.
      if (second == std::string_view::npos) return std::nullopt;
      id.folder = payload.substr(0, first);
      id.unique = payload.substr(first + 1, second - first - 1);
      if (!IsValidFolderName(id.folder) || !IsValidUniqueName(id.unique)) return std::nullopt;
      const std::string_view hint = payload.substr(second + 1);
      if (!hint.empty()) {
        if (hint[0] != 'n' && hint[0] != 'c') return std::nullopt;
        MessageFile file{hint[0] == 'n' ? MessageDirectory::kNew : MessageDirectory::kCur,
                         id.unique + std::string(hint.substr(1))};
        // The rebuilt name must reduce to the same unique name. Otherwise the hint "cx" would turn
        // "17.a" into "17.ax", the file of another message.
        if (!IsValidMessageFileName(file.name) || UniqueNameOf(file.name) != id.unique) {
          return std::nullopt;
        }
        id.file = std::move(file);
      }
      return id;
    }
  }
  // Reached when the kind byte matches no enumerator, since the cast above accepts any value.
  return std::nullopt;
}

HRESULT AllocateEntryId(const EntryId& id, ULONG* size, LPENTRYID* buffer) {
  const std::string bytes = EncodeEntryId(id);
  void* memory = nullptr;
  // On failure neither output is written.
  if (HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(bytes.size()), &memory); FAILED(hr)) {
    return hr;
  }
  std::memcpy(memory, bytes.data(), bytes.size());
  *size = static_cast<ULONG>(bytes.size());
  *buffer = static_cast<LPENTRYID>(memory);
  return S_OK;
}

}  // namespace mapi

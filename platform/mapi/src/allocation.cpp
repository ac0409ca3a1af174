// MAPIAllocateBuffer and its kin: buffers that carry their chained allocations with them.
//
// Each block is preceded by a header. A buffer from MAPIAllocateBuffer heads a list of the
// blocks that MAPIAllocateMore attached to it, and MAPIFreeBuffer frees the whole list.
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "platform/mapi.h"

namespace {

constexpr std::uint32_t kRootMagic = 0x4D415042;  // "MAPB"
constexpr std::uint32_t kMoreMagic = 0x4D41504D;  // "MAPM"

struct alignas(16) BlockHeader {
  std::uint32_t magic;
  BlockHeader* root;  // the buffer this block belongs to (itself for a root)
  BlockHeader* next;  // the next block attached to the root
};

// Guards the chains of blocks: BlockHeader::next of every root and of the blocks on it.
std::mutex& ChainMutex() {
  static std::mutex mutex;
  return mutex;
}

BlockHeader* HeaderOf(void* buffer) { return static_cast<BlockHeader*>(buffer) - 1; }

BlockHeader* NewBlock(ULONG size, std::uint32_t magic) {
  void* memory = std::malloc(sizeof(BlockHeader) + size);
  if (memory == nullptr) return nullptr;
  auto* header = static_cast<BlockHeader*>(memory);
  header->magic = magic;
  header->root = header;
  header->next = nullptr;
  return header;
}

}  // namespace

SCODE MAPIAllocateBuffer(ULONG size, LPVOID* buffer) {
  if (buffer == nullptr) return MAPI_E_INVALID_PARAMETER;
  *buffer = nullptr;
  BlockHeader* header = NewBlock(size, kRootMagic);
  if (header == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
  *buffer = header + 1;
  return S_OK;
}

SCODE MAPIAllocateMore(ULONG size, LPVOID object, LPVOID* buffer) {
  if (buffer == nullptr) return MAPI_E_INVALID_PARAMETER;
  *buffer = nullptr;
  if (object == nullptr) return MAPI_E_INVALID_PARAMETER;
  BlockHeader* owner = HeaderOf(object);
  if (owner->magic != kRootMagic && owner->magic != kMoreMagic) return MAPI_E_INVALID_PARAMETER;
  BlockHeader* root = owner->root;
  BlockHeader* header = NewBlock(size, kMoreMagic);
  if (header == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
  header->root = root;
  {
    std::lock_guard lock(ChainMutex());
    header->next = root->next;
    root->next = header;
  }
  *buffer = header + 1;
  return S_OK;
}

ULONG MAPIFreeBuffer(LPVOID buffer) {
  if (buffer == nullptr) return S_OK;
  BlockHeader* header = HeaderOf(buffer);
  // Only a root frees anything: a block from MAPIAllocateMore goes with its root.
  if (header->magic != kRootMagic) return static_cast<ULONG>(MAPI_E_INVALID_PARAMETER);
  BlockHeader* block = header->next;
  while (block != nullptr) {
    BlockHeader* next = block->next;
    block->magic = 0;
    std::free(block);
    block = next;
  }
  header->magic = 0;
  std::free(header);
  return S_OK;
}

void FreeProws(LPSRowSet rows) {
  if (rows == nullptr) return;
  SRow* row = rows->aRow;  // cRows rows follow, however many the declaration shows
  for (ULONG i = 0; i < rows->cRows; ++i) MAPIFreeBuffer(row[i].lpProps);
  MAPIFreeBuffer(rows);
}

ULONG UlRelease(LPVOID unknown) {
  if (unknown == nullptr) return 0;
  return static_cast<IUnknown*>(unknown)->Release();
}

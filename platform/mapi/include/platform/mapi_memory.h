// Owners of the memory the store hands out, freed on every way out: property values and other
// buffers with MAPIFreeBuffer, row sets with FreeProws.
#ifndef PLATFORM_MAPI_MEMORY_H
#define PLATFORM_MAPI_MEMORY_H

#include <utility>

#include "platform/mapi.h"

// Owns one block `T` that `Free` gives back. Put() frees what is held before a call fills the
// slot again, so a loop that reads into the same owner never leaks the block before.
template <typename T, typename Free>
class MapiMemory {
 public:
  MapiMemory() = default;
  // Takes over `block`, which the caller got from the store.
  explicit MapiMemory(T* block) : block_(block) {}
  MapiMemory(MapiMemory&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  MapiMemory& operator=(MapiMemory&& other) noexcept {
    Reset(std::exchange(other.block_, nullptr));
    return *this;
  }
  ~MapiMemory() { Reset(); }
  MapiMemory(const MapiMemory&) = delete;
  MapiMemory& operator=(const MapiMemory&) = delete;

  // Frees what is held and gives the address for an out argument.
  T** Put() {
    Reset();
    return &block_;
  }
  T* Get() const { return block_; }
  T* operator->() const { return block_; }
  T& operator*() const { return *block_; }
  explicit operator bool() const { return block_ != nullptr; }
  T* Release() { return std::exchange(block_, nullptr); }
  void Reset(T* block = nullptr) {
    if (T* old = std::exchange(block_, block)) Free()(old);
  }

 private:
  T* block_ = nullptr;
};

struct MapiBufferFree {
  void operator()(void* block) const { MAPIFreeBuffer(block); }
};
struct RowSetFree {
  void operator()(SRowSet* rows) const { FreeProws(rows); }
};

// A property value from HrGetOneProp or GetProps (the whole array of the latter).
using PropertyValue = MapiMemory<SPropValue, MapiBufferFree>;

// A row set from QueryRows or HrQueryAllRows.
class RowSet : public MapiMemory<SRowSet, RowSetFree> {
 public:
  using MapiMemory::MapiMemory;
  ULONG size() const { return Get()->cRows; }
  const SRow& operator[](ULONG i) const { return Get()->aRow[i]; }
};

// The property `tag` of `object`, or null when the object cannot give it.
inline PropertyValue Property(IMAPIProp* object, ULONG tag) {
  PropertyValue value;
  if (FAILED(HrGetOneProp(object, tag, value.Put()))) value.Reset();
  return value;
}

#endif  // PLATFORM_MAPI_MEMORY_H

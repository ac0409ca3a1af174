// Owners of the memory the store hands out, freed on every way out: property values and
// identifiers with MAPIFreeBuffer, row sets with FreeProws.
#ifndef CLIENT_MAPI_MEMORY_H
#define CLIENT_MAPI_MEMORY_H

#include <memory>

#include "platform/mapi.h"

struct MapiBufferDeleter {
  void operator()(SPropValue* value) const { MAPIFreeBuffer(value); }
};
using PropertyValue = std::unique_ptr<SPropValue, MapiBufferDeleter>;

struct RowSetDeleter {
  void operator()(SRowSet* rows) const { FreeProws(rows); }
};
using RowSet = std::unique_ptr<SRowSet, RowSetDeleter>;

// The property `tag` of `object`, or null when the object cannot give it.
inline PropertyValue Property(IMAPIProp* object, ULONG tag) {
  LPSPropValue value = nullptr;
  if (FAILED(HrGetOneProp(object, tag, &value))) return nullptr;
  return PropertyValue(value);
}

#endif  // CLIENT_MAPI_MEMORY_H

/*
 * Answers the calls that are the same for every store: its interfaces, its own properties and the
 * identifier of its receive folder. The derived store takes part only through InboxEntryId, whose
 * encoded bytes GetReceiveFolder copies into a buffer that the caller owns.
 */
#include "store_base.h"

#include <cstring>
#include <vector>

#include "entry_id.h"

namespace mapi {

HRESULT StoreBase::QueryInterface(REFIID riid, void** object) {
  return QueryInterfaces<IMsgStore, IMAPIProp, IUnknown>(this, riid, object);
}

HRESULT StoreBase::GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values) {
  std::unique_ptr<PropertySource> properties = StoreProperties(*settings_);
  return GetPropsOf(*properties, tags, flags, settings_->maxPropertySize, count, values);
}

HRESULT StoreBase::GetReceiveFolder(LPSTR /*messageClass*/, ULONG flags, ULONG* entryIdSize,
                                    LPENTRYID* entryId, LPSTR* explicitClass) {
  if (entryIdSize == nullptr || entryId == nullptr) return MAPI_E_INVALID_PARAMETER;
  *entryIdSize = 0;
  *entryId = nullptr;
  if (explicitClass != nullptr) *explicitClass = nullptr;
  // The outputs are cleared before this check, so that a caller who gets any later failure holds a
  // zero size and null pointers.
  if ((flags & MAPI_UNICODE) != 0) return MAPI_E_BAD_CHARWIDTH;
  std::string bytes;
  if (HRESULT hr = InboxEntryId(&bytes); FAILED(hr)) return hr;
  void* memory = nullptr;
  if (HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(bytes.size()), &memory); FAILED(hr)) {
    return hr;
  }
  std::memcpy(memory, bytes.data(), bytes.size());
  if (explicitClass != nullptr) {
    void* text = nullptr;
    if (HRESULT hr = MAPIAllocateBuffer(1, &text); FAILED(hr)) {
      // The identifier's buffer has not reached the caller yet, so it is freed here. The outputs
      // are set only after both allocations, which keeps a failure from leaving half a result.
      MAPIFreeBuffer(memory);
      return hr;
    }
    *static_cast<char*>(text) = '\0';
    *explicitClass = static_cast<LPSTR>(text);
  }
  *entryIdSize = static_cast<ULONG>(bytes.size());
  *entryId = static_cast<LPENTRYID>(memory);
  return S_OK;
}

std::unique_ptr<PropertySource> StoreProperties(const StoreSettings& settings) {
  return std::make_unique<FixedProperties>(std::vector<Property>{
      {PR_ENTRYID, Binary{EncodeEntryId(EntryId::Store())}},
      {PR_DISPLAY_NAME, settings.displayName},
      {PR_OBJECT_TYPE, static_cast<LONG>(MAPI_STORE)},
      {PR_DEFAULT_STORE, true},
  });
}

}  // namespace mapi

// HrGetOneProp and HrQueryAllRows: the helpers over IMAPIProp and IMAPITable.
#include "platform/mapi.h"

// On success the caller owns the value and frees it with MAPIFreeBuffer. On failure *value is
// null, once the arguments have passed their check.
HRESULT HrGetOneProp(IMAPIProp* prop, ULONG tag, LPSPropValue* value) {
  if (prop == nullptr || value == nullptr) return MAPI_E_INVALID_PARAMETER;
  *value = nullptr;
  SPropTagArray tags{1, {tag}};
  ULONG count = 0;
  LPSPropValue values = nullptr;
  const HRESULT hr = prop->GetProps(&tags, 0, &count, &values);
  if (FAILED(hr)) return hr;
  if (count != 1 || values == nullptr) {
    MAPIFreeBuffer(values);
    return MAPI_E_CALL_FAILED;
  }
  // GetProps can succeed with a warning while the property itself is an error, so the type has to
  // be checked too.
  if (PROP_TYPE(values->ulPropTag) == PT_ERROR) {
    // A code that is not a failure is replaced, so the caller cannot get success together with a
    // null value.
    const HRESULT error = FAILED(values->Value.err) ? values->Value.err : MAPI_E_NOT_FOUND;
    MAPIFreeBuffer(values);
    return error;
  }
  *value = values;
  return S_OK;
}

HRESULT HrQueryAllRows(IMAPITable* table, LPSPropTagArray columns, LPSRestriction restriction,
                       LPSSortOrderSet sortOrder, LONG maxRows, LPSRowSet* rows) {
  if (table == nullptr || rows == nullptr) return MAPI_E_INVALID_PARAMETER;
  *rows = nullptr;
  if (sortOrder != nullptr) return MAPI_E_TOO_COMPLEX;
  HRESULT hr = S_OK;
  if (columns != nullptr && FAILED(hr = table->SetColumns(columns, 0))) return hr;
  if (restriction != nullptr && FAILED(hr = table->Restrict(restriction, 0))) return hr;
  if (FAILED(hr = table->SeekRowBeginning())) return hr;
  ULONG count = 0;
  if (FAILED(hr = table->GetRowCount(0, &count))) return hr;
  // Checked before reading, so a table that is too big costs no read, and again on the rows
  // received. A maxRows of zero or less means no limit.
  if (maxRows > 0 && count > static_cast<ULONG>(maxRows)) return MAPI_E_TOO_BIG;
  // QueryRows takes a signed count, and a negative one would ask for rows backwards.
  const LONG wanted = count > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<LONG>(count);
  LPSRowSet all = nullptr;
  if (FAILED(hr = table->QueryRows(wanted, 0, &all))) return hr;
  if (maxRows > 0 && all->cRows > static_cast<ULONG>(maxRows)) {
    FreeProws(all);
    return MAPI_E_TOO_BIG;
  }
  *rows = all;
  return S_OK;
}

/*
 * Converts a VARIANT between integers, booleans and strings. The source is first read through its
 * references, then turned into a fresh result by way of a 64-bit number or a text, and the
 * destination is replaced only once that has succeeded. So the source and destination may be the
 * same VARIANT, and a failed conversion leaves the destination unchanged.
 */
#include "platform/variant_conversion.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The value `source` holds, read through a by-reference level. The result borrows what it
// holds from `source`. Nothing for a null reference or a type that cannot be read.
std::optional<VARIANT> ValueOf(const VARIANT& source, bool throughVariant = false) {
  if ((source.vt & VT_BYREF) == 0) return source;
  if (source.byref == nullptr) return std::nullopt;
  VARIANT value{};
  value.vt = static_cast<VARTYPE>(source.vt & ~VT_BYREF);
  switch (value.vt) {
    case VT_I2:
      value.iVal = *source.piVal;
      break;
    case VT_I4:
      value.lVal = *source.plVal;
      break;
    case VT_BOOL:
      value.boolVal = *source.pboolVal;
      break;
    case VT_ERROR:
      value.scode = *source.pscode;
      break;
    case VT_BSTR:
      value.bstrVal = *source.pbstrVal;
      break;
    case VT_DISPATCH:
      value.pdispVal = *source.ppdispVal;
      break;
    case VT_UNKNOWN:
      value.punkVal = *source.ppunkVal;
      break;
    case VT_ARRAY | VT_VARIANT:
      value.parray = *source.pparray;
      break;
    case VT_VARIANT:
      // A variant reached by reference holds a value or a reference to one, no deeper.
      if (throughVariant) return std::nullopt;
      // The flag allows one more step: a reference to a variant that is itself VT_BYREF | VT_I4
      // yields the integer, while one that is VT_BYREF | VT_VARIANT yields nothing. This also
      // stops a variant that refers to itself from recursing forever.
      return ValueOf(*source.pvarVal, true);
    default:
      return std::nullopt;
  }
  return value;
}

// Folds only ASCII letters, and only in `text`, so `word` must be given in lower case.
bool EqualsIgnoringCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // For blank text `first` is npos, and substr would throw.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A decimal integer with an optional sign; DISP_E_OVERFLOW or DISP_E_TYPEMISMATCH when not.
HRESULT ParseInteger(std::string_view text, std::int64_t* number) {
  text = Trimmed(text);
  if (!text.empty() && text.front() == '+') {
    // from_chars takes a minus sign but no plus sign, so the plus is removed here. Without the
    // next check, "+-5" would then be read as -5.
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return DISP_E_TYPEMISMATCH;
  }
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *number);
  if (error == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  // Requires the whole text to be used: " 12 " gives 12, but "12x" and "12.5" stop early and are
  // refused, as is blank text.
  if (error != std::errc{} || stop != end) return DISP_E_TYPEMISMATCH;
  return S_OK;
}

// The number `value` stands for. A string may also be "True" or "False" when `truthWords`.
HRESULT NumberOf(const VARIANT& value, bool truthWords, std::int64_t* number) {
  switch (value.vt) {
    case VT_EMPTY:
      *number = 0;
      return S_OK;
    case VT_I2:
      *number = value.iVal;
      return S_OK;
    case VT_I4:
      *number = value.lVal;
      return S_OK;
    // True counts as -1, the numeric value of VARIANT_TRUE, and any nonzero boolVal is taken as
    // true.
    case VT_BOOL:
      *number = value.boolVal != VARIANT_FALSE ? -1 : 0;
      return S_OK;
    case VT_BSTR: {
      const std::string_view text(value.bstrVal == nullptr ? "" : value.bstrVal,
                                  SysStringLen(value.bstrVal));
      // Only a conversion to VT_BOOL sets `truthWords`, so "True" becomes a boolean but is a type
      // mismatch for VT_I4.
      if (truthWords && EqualsIgnoringCase(Trimmed(text), "true")) {
        *number = -1;
        return S_OK;
      }
      if (truthWords && EqualsIgnoringCase(Trimmed(text), "false")) {
        *number = 0;
        return S_OK;
      }
      return ParseInteger(text, number);
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

template <typename Integer>
bool Fits(std::int64_t number) {
  return number >= std::numeric_limits<Integer>::min() &&
         number <= std::numeric_limits<Integer>::max();
}

// The decimal or truth-word text of `value`.
HRESULT TextOf(const VARIANT& value, USHORT flags, std::string* text) {
  switch (value.vt) {
    case VT_EMPTY:
      text->clear();
      return S_OK;
    case VT_I2:
      *text = std::to_string(value.iVal);
      return S_OK;
    case VT_I4:
      *text = std::to_string(value.lVal);
      return S_OK;
    case VT_BOOL:
      // The flag affects only the text of booleans. Without it the text agrees with the number
      // NumberOf gives, -1 or 0.
      if ((flags & VARIANT_ALPHABOOL) != 0) {
        *text = value.boolVal != VARIANT_FALSE ? "True" : "False";
      } else {
        *text = value.boolVal != VARIANT_FALSE ? "-1" : "0";
      }
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// `value` as `type`, written to `*result`, which is VT_EMPTY.
HRESULT Convert(const VARIANT& value, USHORT flags, VARTYPE type, VARIANT* result) {
  // Handles strings kept as strings, which TextOf does not accept, and lets interfaces and arrays
  // through when no change of type is asked. The copy gives `result` its own content, since
  // `value` is borrowed.
  if (value.vt == type) return VariantCopy(result, &value);
  if (type == VT_BSTR) {
    std::string text;
    const HRESULT found = TextOf(value, flags, &text);
    if (FAILED(found)) return found;
    BSTR converted = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (converted == nullptr) return E_OUTOFMEMORY;
    result->vt = VT_BSTR;
    result->bstrVal = converted;
    return S_OK;
  }
  if (type != VT_I2 && type != VT_I4 && type != VT_BOOL) return DISP_E_TYPEMISMATCH;

  std::int64_t number = 0;
  const HRESULT found = NumberOf(value, type == VT_BOOL, &number);
  if (FAILED(found)) return found;
  if (type == VT_BOOL) {
    result->vt = VT_BOOL;
    // No range check is needed: any nonzero number that ParseInteger can hold, such as 70000,
    // becomes VARIANT_TRUE.
    result->boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (type == VT_I2) {
    // 70000 passes ParseInteger but exceeds the SHORT maximum of 32767, so it is an overflow here,
    // though it fits VT_I4.
    if (!Fits<SHORT>(number)) return DISP_E_OVERFLOW;
    result->vt = VT_I2;
    result->iVal = static_cast<SHORT>(number);
  } else {
    if (!Fits<LONG>(number)) return DISP_E_OVERFLOW;
    result->vt = VT_I4;
    result->lVal = static_cast<LONG>(number);
  }
  return S_OK;
}

}  // namespace

HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, USHORT flags, VARTYPE type) {
  if (destination == nullptr || source == nullptr) return E_INVALIDARG;
  const std::optional<VARIANT> value = ValueOf(*source);
  if (!value) return DISP_E_TYPEMISMATCH;
  VARIANT result;
  VariantInit(&result);
  const HRESULT converted = Convert(*value, flags, type, &result);
  if (FAILED(converted)) return converted;
  // Must follow Convert, because `value` may borrow its string or object from this same VARIANT.
  // The destination must already be initialised, since its old content is released here.
  const HRESULT cleared = VariantClear(destination);
  if (FAILED(cleared)) {
    // A locked array or an unknown type in the destination stops the exchange, so the finished
    // result has to be freed here.
    VariantClear(&result);
    return cleared;
  }
  *destination = result;
  return S_OK;
}

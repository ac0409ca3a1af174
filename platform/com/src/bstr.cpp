#include "platform/bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The byte count sits in the four bytes before the text.
constexpr std::size_t kPrefixSize = sizeof(std::uint32_t);

// Room for `length` bytes and the final NUL, with the count written; the text is not.
BSTR Allocate(std::size_t length) {
  if (length > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  auto* block = static_cast<char*>(std::malloc(kPrefixSize + length + 1));
  if (block == nullptr) return nullptr;
  const auto count = static_cast<std::uint32_t>(length);
  std::memcpy(block, &count, kPrefixSize);
  block[kPrefixSize + length] = '\0';
  return block + kPrefixSize;
}

}  // namespace

BSTR SysAllocString(LPCOLESTR text) {
  if (text == nullptr) return nullptr;
  const std::size_t length = std::strlen(text);
  BSTR result = Allocate(length);
  if (result != nullptr) std::memcpy(result, text, length);
  return result;
}

BSTR SysAllocStringLen(LPCOLESTR text, UINT length) {
  BSTR result = Allocate(length);
  if (result == nullptr) return nullptr;
  if (text != nullptr) {
    std::memcpy(result, text, length);
  } else {
    std::memset(result, 0, length);
  }
  return result;
}

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(text - kPrefixSize);
}

UINT SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  std::uint32_t count = 0;
  std::memcpy(&count, text - kPrefixSize, kPrefixSize);
  return count;
}

UINT SysStringByteLen(BSTR text) { return SysStringLen(text); }

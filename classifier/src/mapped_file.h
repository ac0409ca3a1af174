// MappedFile: a whole file mapped read-only into memory, so that a reader touches only the
// pages it looks at.
#ifndef QUASTOR_MAPPED_FILE_H
#define QUASTOR_MAPPED_FILE_H

#include <cstddef>
#include <optional>
#include <string_view>

namespace quastor {

class MappedFile {
 public:
  // The file open as `fd` (a regular file, not empty), mapped whole; nothing when it cannot
  // be. The mapping does not need the descriptor afterwards.
  static std::optional<MappedFile> Map(int fd);

  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view bytes() const {
    return std::string_view(static_cast<const char*>(address_), size_);
  }

 private:
  MappedFile(void* address, std::size_t size) : address_(address), size_(size) {}

  void* address_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace quastor

#endif  // QUASTOR_MAPPED_FILE_H

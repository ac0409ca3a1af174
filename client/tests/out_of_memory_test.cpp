// Running out of memory ends with "corvane: out of memory" and status 1, also where GLib runs
// out on a thread of the program's own.
#include "out_of_memory.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace {

// The address space the process holds now, in bytes, read without allocating.
rlim_t AddressSpaceInUse() {
  char text[64] = {};
  const int fd = ::open("/proc/self/statm", O_RDONLY);
  if (fd < 0 || ::read(fd, text, sizeof text - 1) <= 0) std::abort();
  ::close(fd);
  return std::strtoull(text, nullptr, 10) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// In a process started under a limit on its address space (as `ulimit -v` sets), a thread
// started while there was memory (as the reader threads of a training are) makes its first
// allocation, through GLib, once no more address space can be had.
void AllocateOnAThreadWhenNoneIsLeft() {
  const rlimit generous{AddressSpaceInUse() + (rlim_t{1} << 30), RLIM_INFINITY};
  if (::setrlimit(RLIMIT_AS, &generous) != 0) std::abort();
  EndOutOfMemoryCleanly();
  int go[2];
  if (::pipe(go) != 0) std::abort();
  std::thread reader([&go] {
    char byte = 0;
    if (::read(go[0], &byte, 1) != 1) std::abort();
    g_free(g_malloc(16 << 20));
  });
  const rlimit noMore{AddressSpaceInUse(), RLIM_INFINITY};
  if (::setrlimit(RLIMIT_AS, &noMore) != 0) std::abort();
  if (::write(go[1], "!", 1) != 1) std::abort();
  reader.join();
}

// GLib's report of that failure reaches the end that says so, instead of aborting or
// overflowing the stack on the way.
TEST(OutOfMemoryDeathTest, GlibRunningOutOnAThreadEndsWithTheMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than any limit leaves";
#endif
  // A process of its own, whose heaps no earlier test's threads have made.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(AllocateOnAThreadWhenNoneIsLeft(), ::testing::ExitedWithCode(1),
              "^corvane: out of memory\n$");
}

}  // namespace

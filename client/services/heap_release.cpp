#include "heap_release.h"

#include <malloc.h>

void ReleaseFreedMemoryPromptly() {
  // Either setting fixes both thresholds at what they are set to; both are named so that the
  // numbers stand here.
  mallopt(M_TRIM_THRESHOLD, 64 << 10);
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
}

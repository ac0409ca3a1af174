// How soon the heap gives freed memory back to the system.
#ifndef CLIENT_SERVICES_HEAP_RELEASE_H
#define CLIENT_SERVICES_HEAP_RELEASE_H

// Has free return memory to the system once 64 KiB lie free at the top of a heap (glibc's own
// start is 128 KiB, raised to the size of every large block freed since), and keeps blocks of
// 128 KiB or more in mappings of their own, unmapped when freed, rather than in the heap. A
// scan or a training reads messages one after the other on reader threads of their own, each
// with its own heap: with glibc's growing thresholds a large message left its heap that much
// larger for the rest of the run, and a training's tables grew the main heap's top and kept it.
// To be called before any thread starts.
void ReleaseFreedMemoryPromptly();

#endif  // CLIENT_SERVICES_HEAP_RELEASE_H

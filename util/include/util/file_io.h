// The file operations that the classifier, the registry and the mail store share: open, write
// all, read to the end, sync a file and a directory, and follow the links a path ends in.
//
// Errors. Every function returns 0 or an errno value (never -errno, never a descriptor mixed
// with an error, never only errno); what it makes goes to an out-argument.
//
// Symbolic links. A function that opens a path is told by a `Links` argument what to do with
// a link at the path's end: kFollow opens what it leads to, kRefuse fails with ELOOP. There
// is no default: every caller says which it means. Links in the directories along the path
// are followed either way (code that must not leave a directory tree walks it itself). A new
// file is never made through a link (pending_file.h creates with O_EXCL), and a rename
// replaces the name it is given, a link included: to write through a link, resolve it first
// with ResolveLinks.
#ifndef UTIL_FILE_IO_H
#define UTIL_FILE_IO_H

#include <sys/types.h>

#include <string>
#include <string_view>

#include "util/file_descriptor.h"

namespace util {

enum class Links { kFollow, kRefuse };

// Opens `path` with `flags` (O_CLOEXEC always added, O_NOFOLLOW for kRefuse) and `mode` for a
// file that O_CREAT makes.
int OpenFile(const std::string& path, int flags, Links links, FileDescriptor* file,
             mode_t mode = 0600);

// Writes every byte of `bytes` to `fd`, going on after EINTR and short writes. A write that
// makes no progress (returns 0) fails with EIO rather than being tried for ever.
int WriteAll(int fd, std::string_view bytes);

// Reads from `fd` to the end of its file into `content`, which holds that alone on success and
// nothing on failure (never a part). A directory is EISDIR.
int ReadToEnd(int fd, std::string* content);

// The bytes of the file at `path`: ReadToEnd of it opened for reading (`content` empty when it
// cannot be opened).
int ReadWholeFile(const std::string& path, Links links, std::string* content);

// Flushes the file open as `fd` to the disk (fsync, going on after EINTR).
int SyncFile(int fd);

// Flushes `directory` itself, which makes a rename or a new name in it durable.
int SyncDirectory(const std::string& directory);

// The directory a path names its file in: what comes before its last "/" ("/" for a file at
// the root, "." for a bare name).
std::string DirectoryOf(const std::string& path);

// The file that writing to `path` writes, as a shell's ">" finds it: `path` with every link at
// its end followed (a relative one from the link's own directory), to a file that need not
// exist yet. ELOOP after 40 links, as the kernel allows. `target` is set on success only.
int ResolveLinks(const std::string& path, std::string* target);

}  // namespace util

#endif  // UTIL_FILE_IO_H

/*
 * Lets libetpan's stream layer do its input and output through a Channel: the driver's functions
 * take the Channel from the low stream's data pointer and forward to it, and NewEtpanStream builds
 * the low and the buffered stream over it. Free is the one place that deletes the Channel.
 */
#include "etpan_stream.h"

#include <cstdlib>

namespace imap {
namespace {

Channel* ChannelOf(mailstream_low* low) { return static_cast<Channel*>(low->data); }

ssize_t Read(mailstream_low* low, void* buffer, size_t size) {
  return ChannelOf(low)->Read(buffer, size);
}
ssize_t Write(mailstream_low* low, const void* buffer, size_t size) {
  return ChannelOf(low)->Write(buffer, size);
}
int Close(mailstream_low*) { return 0; }  // the socket closes when the channel is freed
int GetFd(mailstream_low* low) { return ChannelOf(low)->fd(); }
void Free(mailstream_low* low) {
  delete ChannelOf(low);
  free(low);
}
void Cancel(mailstream_low*) {}
struct mailstream_cancel* GetCancel(mailstream_low*) {
  return nullptr;
}
carray* GetCertificateChain(mailstream_low*) { return nullptr; }

mailstream_low_driver driver = {
    Read,    Write,   Close,   GetFd, Free, Cancel, GetCancel, GetCertificateChain,
    nullptr, nullptr, nullptr,
};

}  // namespace

mailstream* NewEtpanStream(std::unique_ptr<Channel> channel) {
  mailstream_low* low = mailstream_low_new(channel.get(), &driver);
  if (low == nullptr) return nullptr;
  // Released only now: until the low stream exists, the unique_ptr must still destroy the channel
  // on failure.
  channel.release();
  mailstream* stream = mailstream_new(low, 8192);
  // This runs the driver's Free, which destroys the channel too.
  if (stream == nullptr) mailstream_low_free(low);
  return stream;
}

}  // namespace imap

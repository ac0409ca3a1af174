// A libetpan stream over our Channel, so that libetpan parses IMAP on bytes whose TLS we
// opened and verified ourselves.
#ifndef PLATFORM_IMAP_ETPAN_STREAM_H
#define PLATFORM_IMAP_ETPAN_STREAM_H

#include <libetpan/libetpan.h>

#include <memory>

#include "channel.h"

namespace imap {

// A mailstream that reads and writes through `channel` and owns it from now on (it is
// destroyed with the stream), or nullptr when out of memory (the channel is destroyed then).
mailstream* NewEtpanStream(std::unique_ptr<Channel> channel);

}  // namespace imap

#endif  // PLATFORM_IMAP_ETPAN_STREAM_H

// File permissions bind the calling thread while this lives, even the superuser's: the
// capabilities that override them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) are lowered from the
// thread's effective set and raised again at the end. A thread without them is left as it is.
// Lets a test of a read-only directory or file run as root (in a container, say) instead of
// being skipped.
#ifndef TESTING_SCOPED_PERMISSION_CHECKS_H
#define TESTING_SCOPED_PERMISSION_CHECKS_H

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class ScopedPermissionChecks {
 public:
  ScopedPermissionChecks() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~ScopedPermissionChecks() {
    if (lowered_) ::syscall(SYS_capset, &header_, saved_);
  }
  ScopedPermissionChecks(const ScopedPermissionChecks&) = delete;
  ScopedPermissionChecks& operator=(const ScopedPermissionChecks&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
  bool lowered_ = false;
};

#endif  // TESTING_SCOPED_PERMISSION_CHECKS_H

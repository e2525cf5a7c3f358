#include "platform/open_files.h"

#include <climits>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace proxysort {

int raiseOpenFileLimit() {
#ifdef _WIN32
  // Sockets are handles, limited only by memory.
  return 1 << 20;
#else
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 256;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > INT_MAX
             ? INT_MAX
             : static_cast<int>(limit.rlim_cur);
#endif
}

}  // namespace proxysort

#pragma once

#include <sys/resource.h>

#include <csignal>

namespace test {

/// While it lives no file grows past `bytes`, as on a full disk. Unlike missing permissions, this
/// stops root too.
class FileSizeLimit {
 public:
  /// `onExcess` handles the signal that comes with a refused write.
  explicit FileSizeLimit(rlim_t bytes, void (*onExcess)(int) = SIG_IGN)
      : m_formerHandler(std::signal(SIGXFSZ, onExcess)) {
    getrlimit(RLIMIT_FSIZE, &m_former);
    const rlimit limit{bytes, m_former.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_former);
    std::signal(SIGXFSZ, m_formerHandler);
  }

 private:
  void (*m_formerHandler)(int);
  rlimit m_former{};
};

}  // namespace test

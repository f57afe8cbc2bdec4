#pragma once

namespace test {

/// While one lives, the process can start no thread: each start fails as it does where the system
/// has none left to give. The threads that run already go on. One at a time.
class NoThreadStarts {
 public:
  NoThreadStarts();
  ~NoThreadStarts();
  NoThreadStarts(const NoThreadStarts&) = delete;
  NoThreadStarts& operator=(const NoThreadStarts&) = delete;

  /// How many starts it refused.
  int refused() const;
};

}  // namespace test

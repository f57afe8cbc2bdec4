#pragma once

namespace test {

/// While one lives, the process can start no thread: each start fails as it does where the system
/// has none left to give. The threads that run already go on. One at a time.
class NoThreadStarts {
 public:
  enum Where {
    Anywhere,
    /// The thread that makes it still starts threads, the others none: for work on a thread that
    /// this one starts, which cannot start its own.
    OffThisThread,
  };
  explicit NoThreadStarts(Where where = Anywhere);
  /// The first `allowed` starts go through, as where the system has only so many left to give.
  explicit NoThreadStarts(int allowed);
  ~NoThreadStarts();
  NoThreadStarts(const NoThreadStarts&) = delete;
  NoThreadStarts& operator=(const NoThreadStarts&) = delete;

  /// How many starts it refused.
  int refused() const;

 private:
  void refuse(Where where, int allowed);
};

}  // namespace test

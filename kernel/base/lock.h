#pragma once

#include <mutex>

/// A lock that its holder may take again; use it with `std::scoped_lock`. A copy is a new, free
/// lock, so that an object which guards itself with one stays copyable.
class CMTLock {
 public:
  CMTLock() = default;
  CMTLock(const CMTLock&) noexcept {}
  CMTLock& operator=(const CMTLock&) noexcept { return *this; }

  void lock() { m_mutex.lock(); }
  bool try_lock() { return m_mutex.try_lock(); }
  void unlock() { m_mutex.unlock(); }

 private:
  std::recursive_mutex m_mutex;
};

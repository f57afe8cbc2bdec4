#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace Mesh {

/// A value that is built when first asked for, from any thread. A copy starts without it.
/// `T` need only be complete where `get` is called.
template <class T>
class Lazy {
 public:
  Lazy() = default;
  Lazy(const Lazy&) noexcept {}
  Lazy& operator=(const Lazy&) noexcept {
    reset();
    return *this;
  }

  template <class Build>
  const T& get(Build build) const {
    if (const T* value = m_ready.load(std::memory_order_acquire)) return *value;
    const std::scoped_lock lock(m_mutex);
    if (!m_value) {
      m_value = std::make_shared<const T>(build());
      m_ready.store(m_value.get(), std::memory_order_release);
    }
    return *m_value;
  }

  /// Not while another thread reads.
  void reset() {
    if (!m_value) return;
    m_ready = nullptr;
    m_value.reset();
  }

 private:
  mutable std::mutex m_mutex;
  mutable std::shared_ptr<const T> m_value;
  mutable std::atomic<const T*> m_ready = nullptr;
};

}  // namespace Mesh

#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace zarn {

/// An identity map: one shared object for each key. Nothing is ever evicted.
template <class Key, class Value>
class IIndexedContainer {
 public:
  using Visitor = std::function<void(const Key&, const Value&)>;

  virtual ~IIndexedContainer() = default;

  /// Whether the key is present, and its value; an empty value when it is not.
  virtual std::pair<bool, const Value&> find(const Key& key) const = 0;
  /// Visits the entries in ascending key order.
  virtual void forEach(const Visitor& visit) const = 0;
  virtual void erase(const Key& key) = 0;
  virtual void clear() = 0;
  /// Inserts or overwrites, and returns the stored value.
  virtual const Value& put(const Key& key, Value value) = 0;
};

template <class Key, class Value>
class HashmapIndexedContainer final : public IIndexedContainer<Key, Value> {
 public:
  using typename IIndexedContainer<Key, Value>::Visitor;

  std::pair<bool, const Value&> find(const Key& key) const override {
    const auto entry = m_entries.find(key);
    if (entry == m_entries.end()) return {false, m_empty};
    return {true, entry->second};
  }
  void forEach(const Visitor& visit) const override {
    for (const auto& [key, value] : m_entries) visit(key, value);
  }
  void erase(const Key& key) override { m_entries.erase(key); }
  void clear() override { m_entries.clear(); }
  const Value& put(const Key& key, Value value) override {
    return m_entries.insert_or_assign(key, std::move(value)).first->second;
  }

 private:
  std::map<Key, Value> m_entries;
  const Value m_empty{};
};

template <class Key, class Entity>
using EntityCache = IIndexedContainer<Key, std::shared_ptr<Entity>>;

template <class Key, class Entity>
std::unique_ptr<EntityCache<Key, Entity>> makeEntityCache() {
  return std::make_unique<HashmapIndexedContainer<Key, std::shared_ptr<Entity>>>();
}

/// In ascending key order.
template <class Key, class Value>
std::vector<Value> valuesOf(const IIndexedContainer<Key, Value>& container) {
  std::vector<Value> values;
  container.forEach([&values](const Key&, const Value& value) { values.push_back(value); });
  return values;
}

}  // namespace zarn

#pragma once

#include <functional>
#include <utility>
#include <vector>

/// Functions that collaborators hang on one of another's events; called in the order added.
/// Nothing is ever taken off, so what a function refers to must live as long as the document.
template <class... Arguments>
class Hooks {
 public:
  void add(std::function<void(Arguments...)> hook) { m_hooks.push_back(std::move(hook)); }
  void operator()(Arguments... arguments) const {
    for (const auto& hook : m_hooks) hook(arguments...);
  }

 private:
  std::vector<std::function<void(Arguments...)>> m_hooks;
};

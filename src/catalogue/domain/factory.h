#pragma once

#include <memory>
#include <utility>

namespace zarn {

/// Makes a `Product` from `Arguments`.
template <class Product, class... Arguments>
class IFactory {
 public:
  virtual ~IFactory() = default;
  virtual std::unique_ptr<Product> create(Arguments... arguments) const = 0;
};

/// The implementation of an `IFactory` that hands its arguments to the constructor of `Made`.
template <class Made, class Interface>
class Factory;

template <class Made, class Product, class... Arguments>
class Factory<Made, IFactory<Product, Arguments...>> final
    : public IFactory<Product, Arguments...> {
 public:
  std::unique_ptr<Product> create(Arguments... arguments) const override {
    return std::make_unique<Made>(std::forward<Arguments>(arguments)...);
  }
};

}  // namespace zarn

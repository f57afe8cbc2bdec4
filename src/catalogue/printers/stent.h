#pragma once

#include <memory>

#include "catalogue/printers/object_printer.h"

namespace zarn {

/// The drilling template, as far as the choice of its printer goes.
class IStent {
 public:
  virtual ~IStent() = default;
  /// `printer` is not null.
  virtual void setPrinter(std::shared_ptr<IObjectPrinter> printer) = 0;
  /// Null while none has been chosen.
  virtual std::shared_ptr<IObjectPrinter> getPrinter() const = 0;
};

}  // namespace zarn

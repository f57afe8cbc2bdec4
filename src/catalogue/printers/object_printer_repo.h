/*
 * Keeps the printers by id behind an interface shared by the code that loads them and the code
 * that offers them. Printers are handed out as shared pointers, so one that a caller still holds
 * outlives `clear`.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue/domain/indexed_container.h"
#include "catalogue/printers/object_printer.h"

namespace zarn {

class IObjectPrinterRepo {
 public:
  virtual ~IObjectPrinterRepo() = default;
  virtual void clear() = 0;
  /// Throws `std::runtime_error` when the id is taken.
  virtual std::shared_ptr<IObjectPrinter> add(Id id, const std::string& manufacturer,
                                              const std::string& model, double correctionOffsetMm,
                                              const std::string& material) = 0;
  /// Null when there is none.
  virtual std::shared_ptr<IObjectPrinter> getById(Id id) const = 0;
  /// In ascending order of id.
  virtual std::vector<std::shared_ptr<IObjectPrinter>> getAll() const = 0;
};

class ObjectPrinterRepo final : public IObjectPrinterRepo {
 public:
  ObjectPrinterRepo(std::unique_ptr<EntityCache<Id, IObjectPrinter>> printers,
                    std::unique_ptr<IObjectPrinterFactory> factory);

  // Ends only the repository's own share in the printers.
  void clear() override { m_printers->clear(); }
  std::shared_ptr<IObjectPrinter> add(Id id, const std::string& manufacturer,
                                      const std::string& model, double correctionOffsetMm,
                                      const std::string& material) override;
  std::shared_ptr<IObjectPrinter> getById(Id id) const override {
    // Nothing checks for a hit here, so the null promised for an unknown id has to come from
    // `second` itself.
    return m_printers->find(id).second;
  }
  std::vector<std::shared_ptr<IObjectPrinter>> getAll() const override {
    // No sorting happens here; the ascending order rests on the cache and `valuesOf`.
    return valuesOf(*m_printers);
  }

 private:
  // Used without a null check by `clear`, `getById` and `getAll`.
  std::unique_ptr<EntityCache<Id, IObjectPrinter>> m_printers;
  std::unique_ptr<IObjectPrinterFactory> m_factory;
};

}  // namespace zarn

/*
 * Adds printers to a cache by id: the factory makes the object and the cache takes it in, unless
 * the id is already known.
 */
#include "catalogue/printers/object_printer_repo.h"

#include <stdexcept>

namespace zarn {

// Takes over both objects. Neither is checked for null, and add() uses both.
ObjectPrinterRepo::ObjectPrinterRepo(std::unique_ptr<EntityCache<Id, IObjectPrinter>> printers,
                                     std::unique_ptr<IObjectPrinterFactory> factory)
    : m_printers(std::move(printers)), m_factory(std::move(factory)) {}

std::shared_ptr<IObjectPrinter> ObjectPrinterRepo::add(Id id, const std::string& manufacturer,
                                                       const std::string& model,
                                                       double correctionOffsetMm,
                                                       const std::string& material) {
  // Checked before the factory runs, so a duplicate id throws without a new printer being made or
  // put into the cache.
  if (getById(id)) throw std::runtime_error("Attempt to add ObjectPrinter with duplicate ID!");
  return m_printers->put(id,
                         m_factory->create(id, manufacturer, model, correctionOffsetMm, material));
}

}  // namespace zarn

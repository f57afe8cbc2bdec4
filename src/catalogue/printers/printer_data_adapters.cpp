/*
 * Fills the printer repository from calibration JSON, from a computed range of offsets, or from
 * several such sources in turn. Each source writes straight into the shared repository, so what it
 * added before a failure remains.
 */
#include "catalogue/printers/printer_data_adapters.h"

#include <exception>
#include <stdexcept>

#include "support/services/json_value.h"

namespace zarn {

ObjectPrinterDataAdapter::ObjectPrinterDataAdapter(std::shared_ptr<IObjectPrinterRepo> printers,
                                                   std::unique_ptr<IObjectPrinterDataAccess> data)
    : m_printers(std::move(printers)), m_data(std::move(data)) {}

void ObjectPrinterDataAdapter::load() {
  // This drops the printers of other sources too, so this adapter has to run before any that only
  // add.
  m_printers->clear();
  for (const auto& element : m_data->getPrinterData()->getArray()) {
    const auto members = element->getObject();
    // A missing member becomes an error that names the key.
    const auto member = [&members](const std::string& key) {
      if (!members.contains(key)) throw std::out_of_range("A printer has no \"" + key + "\".");
      return members.at(key);
    };
    m_printers->add(member("Id")->getUInt64(), member("Manufacturer")->getString(),
                    member("Model")->getString(), member("CorrectionOffsetMm")->getDouble(),
                    member("Material")->getString());
  }
}

OffsetRangeObjectPrinterDataAdapter::OffsetRangeObjectPrinterDataAdapter(
    std::shared_ptr<IObjectPrinterRepo> printers, Range range)
    : m_printers(std::move(printers)), m_range(range) {}

void OffsetRangeObjectPrinterDataAdapter::load() {
  for (int i = 0; i < m_range.count; ++i) {
    // With firstOffset -150 and step 3, i = 50 gives offset 0 and i = 100 gives 150. Dividing by
    // 1000.0 keeps the fraction: -150 becomes -0.15 mm.
    const int offset = m_range.firstOffset + i * m_range.step;
    m_printers->add(m_range.firstId + i, "Offset", std::to_string(offset) + " mu", offset / 1000.0,
                    "N/A");
  }
}

void MultiplexObjectPrinterDataAdapter::addAdapter(
    std::unique_ptr<IObjectPrinterDataAdapter> adapter) {
  // The order of adding is the order of loading.
  m_adapters.push_back(std::move(adapter));
}

void MultiplexObjectPrinterDataAdapter::load() {
  std::exception_ptr firstFailure;
  for (const auto& adapter : m_adapters) {
    try {
      adapter->load();
    } catch (const std::exception&) {
      // Later failures are dropped; the stored pointer keeps the first exception's own type and
      // message.
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
}

}  // namespace zarn

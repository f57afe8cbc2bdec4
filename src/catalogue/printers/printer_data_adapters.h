#pragma once

#include <memory>
#include <vector>

#include "catalogue/printers/object_printer_repo.h"

namespace zarn {

class IJsonValue;

/// The printers that hold where the setting "PrinterCalibrations" names none.
inline constexpr char kDefaultPrinterCalibrations[] = R"([
  {"Id": 1, "Manufacturer": "Stratasys/Objet", "Model": "Eden", "Material": "Med610/620",
   "CorrectionOffsetMm": 0.0344},
  {"Id": 2, "Manufacturer": "Formlab", "Model": "all", "Material": "unknown",
   "CorrectionOffsetMm": 0.006},
  {"Id": 3, "Manufacturer": "Envisiontec", "Model": "all", "Material": "unknown",
   "CorrectionOffsetMm": 0.0}
])";

class IObjectPrinterDataAccess {
 public:
  virtual ~IObjectPrinterDataAccess() = default;
  /// An array in the form of `kDefaultPrinterCalibrations`. Throws when the text is no JSON.
  virtual std::shared_ptr<IJsonValue> getPrinterData() const = 0;
};

/// A source of printers for the repository.
class IObjectPrinterDataAdapter {
 public:
  virtual ~IObjectPrinterDataAdapter() = default;
  /// Throws at the first printer that is malformed or whose id is taken; those before it stay.
  virtual void load() = 0;
};

/// Replaces the repository's printers by the calibrated ones.
class ObjectPrinterDataAdapter final : public IObjectPrinterDataAdapter {
 public:
  ObjectPrinterDataAdapter(std::shared_ptr<IObjectPrinterRepo> printers,
                           std::unique_ptr<IObjectPrinterDataAccess> data);
  void load() override;

 private:
  std::shared_ptr<IObjectPrinterRepo> m_printers;
  std::unique_ptr<IObjectPrinterDataAccess> m_data;
};

/// Adds one printer for each of a range of offsets, for machines that have no calibration.
class OffsetRangeObjectPrinterDataAdapter final : public IObjectPrinterDataAdapter {
 public:
  struct Range {
    Id firstId;
    int firstOffset;  ///< In micrometres, like the step.
    int step;
    int count;
  };

  OffsetRangeObjectPrinterDataAdapter(std::shared_ptr<IObjectPrinterRepo> printers, Range range);
  void load() override;

 private:
  std::shared_ptr<IObjectPrinterRepo> m_printers;
  Range m_range;
};

class MultiplexObjectPrinterDataAdapter final : public IObjectPrinterDataAdapter {
 public:
  void addAdapter(std::unique_ptr<IObjectPrinterDataAdapter> adapter);
  /// Loads every adapter in turn, whatever the others did, and then throws the first failure.
  void load() override;

 private:
  std::vector<std::unique_ptr<IObjectPrinterDataAdapter>> m_adapters;
};

}  // namespace zarn

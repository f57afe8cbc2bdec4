/*
 * Describes a printer as an interface and one plain implementation whose values are fixed at
 * construction and only read afterwards. The factory aliases at the end let other code create
 * printers through the interface alone.
 */
#pragma once

#include <string>
#include <utility>

#include "catalogue/domain/factory.h"
#include "catalogue/domain/records.h"

namespace zarn {

/// A 3-D printer for drilling templates.
class IObjectPrinter {
 public:
  // Lets a printer be deleted through a pointer to the interface.
  virtual ~IObjectPrinter() = default;
  virtual Id getId() const = 0;
  virtual std::string getManufacturer() const = 0;
  virtual std::string getModel() const = 0;
  virtual std::string getMaterial() const = 0;
  virtual std::string getDisplayName() const = 0;
  /// What has to be added to a bore's radius for this printer to print it true.
  virtual double getCorrectionOffsetMm() const = 0;
};

class ObjectPrinter final : public IObjectPrinter {
 public:
  // The order of the parameters has to agree with the type list of IObjectPrinterFactory.
  // Manufacturer, model and material are all strings, so swapping them would still compile.
  ObjectPrinter(Id id, std::string manufacturer, std::string model, double correctionOffsetMm,
                std::string material)
      : m_id(id),
        m_manufacturer(std::move(manufacturer)),
        m_model(std::move(model)),
        m_material(std::move(material)),
        m_correctionOffsetMm(correctionOffsetMm) {}

  Id getId() const override { return m_id; }
  std::string getManufacturer() const override { return m_manufacturer; }
  std::string getModel() const override { return m_model; }
  std::string getMaterial() const override { return m_material; }
  // The blank is always added, so an empty model leaves it at the end.
  std::string getDisplayName() const override { return m_manufacturer + ' ' + m_model; }
  // Returned as given, without a range check. With an offset of 0.05, a bore of radius 2 has to be
  // modelled with 2.05.
  double getCorrectionOffsetMm() const override { return m_correctionOffsetMm; }

 private:
  Id m_id;
  std::string m_manufacturer;
  std::string m_model;
  std::string m_material;
  double m_correctionOffsetMm;
};

using IObjectPrinterFactory =
    IFactory<IObjectPrinter, Id, std::string, std::string, double, std::string>;
using ObjectPrinterFactory = Factory<ObjectPrinter, IObjectPrinterFactory>;

}  // namespace zarn

#pragma once

#include <string>

#include "kernel/archive/color.h"

class vtkPolyData;

namespace db {

/// What the database reads of an implant of the case, and what it writes when it fills the implant
/// from a catalogue row. Company and series are set before the order code.
class IPlannedImplant {
 public:
  virtual ~IPlannedImplant() = default;

  virtual std::string getCompany() const = 0;
  virtual std::string getSeries() const = 0;
  virtual std::string getSurfaceType() const = 0;
  /// May itself ask `IDatabase::getOrderCodeOfImplant`.
  virtual std::string getOrderCode() const = 0;
  virtual double getDiameter() const = 0;
  virtual double getLength() const = 0;
  virtual bool isFixationPinOrMini() const = 0;
  virtual bool isStraumannOrThommen() const = 0;

  virtual void setCompany(const std::string& company) = 0;
  virtual void setSeries(const std::string& series) = 0;
  virtual void setSurfaceType(const std::string& surface) = 0;
  virtual void setOrderCode(const std::string& orderCode) = 0;
  virtual void setDiameterText(const std::string& text) = 0;
  virtual void setLengthText(const std::string& text) = 0;
  virtual void setCollarHeight(double height) = 0;
  virtual void setImplantModel(vtkPolyData* model) = 0;
  virtual void setImplantColor(ON_Color color) = 0;
  virtual void loadSizeTable() = 0;
};

}  // namespace db

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue/domain/records.h"
#include "catalogue/domain/sleeve_parameters_algorithm.h"

// The immutable objects through which the program sees the catalogue. A relation is looked up on
// every call, on the thread that owns the database connection; it is null or empty when there is
// none or when the entity has outlived the repositories.
namespace zarn {

class ISleeve;

class IModel3D {
 public:
  virtual ~IModel3D() = default;
  /// Empty when the owner has no model.
  virtual const ModelBytes& getData() const = 0;
};

class ISurgicalKit {
 public:
  virtual ~ISurgicalKit() = default;
  virtual Id getId() const = 0;
  virtual std::string getName() const = 0;
  virtual std::string getEnum() const = 0;
  virtual std::string getDescription() const = 0;
  virtual std::vector<std::shared_ptr<ISleeve>> getSleeves() const = 0;
};

class ISleeve {
 public:
  virtual ~ISleeve() = default;
  virtual Id getId() const = 0;
  virtual std::shared_ptr<ISurgicalKit> getSurgicalKit() const = 0;
  virtual std::string getOrderCode() const = 0;
  virtual std::string getName() const = 0;
  virtual std::string getDescription() const = 0;
  virtual std::string getCompany() const = 0;
  virtual double getLength() const = 0;
  virtual double getInnerRadius() const = 0;
  virtual double getThickness() const = 0;
  virtual std::string getGeomParam() const = 0;
  virtual std::string getColor() const = 0;
  /// The sleeve about the z axis, its lower end at z = 0.
  virtual std::shared_ptr<IModel3D> getModel() const = 0;
};

class IScanbody {
 public:
  virtual ~IScanbody() = default;
  virtual Id getId() const = 0;
  virtual std::string getOrderCode() const = 0;
  virtual std::string getName() const = 0;
  virtual std::string getDescription() const = 0;
  virtual std::string getSeries() const = 0;
  /// The placement on that abutment if the scan body was read for it, else the placement on that
  /// implant, else the scan body's own.
  virtual std::string getTransformationForAbutment(Id implantId,
                                                   const std::string& abutmentOrderCode) const = 0;
  virtual std::string getReferencePlaneNormal() const = 0;
  virtual std::shared_ptr<IModel3D> getModel() const = 0;
  virtual bool hasAbutment() const = 0;
  virtual std::string getGeomParams() const = 0;
};

class IImplantScanbody {
 public:
  virtual ~IImplantScanbody() = default;
  virtual std::string getTransformation() const = 0;
};

class IImplantSleeve {
 public:
  virtual ~IImplantSleeve() = default;
  /// Null when the catalogue gives no distances for the pair.
  virtual std::unique_ptr<ISleeveParametersAlgorithm> getParametersAlgorithm(
      double distance) const = 0;
};

class IImplant {
 public:
  virtual ~IImplant() = default;
  virtual Id getId() const = 0;
  virtual std::string getOrderCode() const = 0;
  virtual std::string getCompany() const = 0;
  virtual std::string getSeries() const = 0;
  virtual double getDiameter() const = 0;
  virtual double getLength() const = 0;
  virtual double getApexDiameter() const = 0;
  virtual double getCollarHeight() const = 0;
  virtual std::string getColor() const = 0;
  virtual std::string getAuxText() const = 0;
  virtual std::string getConnectionType() const = 0;
  virtual std::shared_ptr<ISleeve> getDefaultSleeve() const = 0;
  virtual std::shared_ptr<ISurgicalKit> getDefaultSurgicalKit() const = 0;
  virtual std::vector<std::shared_ptr<ISleeve>> getSleeves() const = 0;
  /// The kit of each sleeve, so a kit may occur more than once.
  virtual std::vector<std::shared_ptr<ISurgicalKit>> getSurgicalKits() const = 0;
  virtual std::shared_ptr<IImplantSleeve> getImplantSleeve(Id sleeveId) const = 0;
  /// The implant about the z axis, its shoulder at z = 0 and its apex below.
  virtual std::shared_ptr<IModel3D> getModel() const = 0;
  virtual std::vector<std::shared_ptr<IScanbody>> getScanbodies() const = 0;
  virtual std::shared_ptr<IScanbody> getDefaultScanbody() const = 0;
  virtual bool isFixationPin() const = 0;
  virtual bool isLocked() const = 0;
  virtual int getQuadrant() const = 0;
  virtual int getPosition() const = 0;
  virtual int getToothNumber() const = 0;
};

}  // namespace zarn

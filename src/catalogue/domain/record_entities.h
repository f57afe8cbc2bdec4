/*
 * Defines the concrete entities: plain attributes are read straight from a stored record, while
 * relations go through weak links to repositories. An entity is complete once constructed and has
 * no setters, which lets one object be shared by many holders. The repositories create entities
 * through the factory aliases, whose argument lists must match the constructors in order and type.
 * Because the links do not keep a repository alive, an entity that outlives it still gives its
 * attributes but loses its relations.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/domain/factory.h"
#include "catalogue/domain/repositories.h"

// The entities as a record plus weak links to the repositories that answer their relations, so that
// no two of them own each other. Each is followed by its factory.
namespace zarn {

// Owns the bytes of one model and does not know whose model it is. The data is taken by value and
// moved, so a caller that passes a temporary causes no copy of the buffer.
class Model3D final : public IModel3D {
 public:
  explicit Model3D(ModelBytes data) : m_data(std::move(data)) {}
  // Returns a reference into this object, so a caller has to hold the `shared_ptr` for as long as
  // it uses the bytes.
  const ModelBytes& getData() const override { return m_data; }

 private:
  ModelBytes m_data;
};

using IModel3DFactory = IFactory<IModel3D, ModelBytes>;
using Model3DFactory = Factory<Model3D, IModel3DFactory>;

// A catalogue implant gets all its links from the factory, whose `create` has no default
// arguments. One built directly from a record alone has empty links, which cannot be locked, so
// its relations come back null or empty.
class Implant final : public IImplant {
 public:
  /// Without repositories it stands for a planned implant, and has no relations.
  explicit Implant(ImplantRecord record, std::weak_ptr<ISleeveRepository> sleeves = {},
                   std::weak_ptr<IImplantSleeveRepository> implantSleeves = {},
                   std::weak_ptr<IModel3DRepository> models = {},
                   std::weak_ptr<IScanbodyRepository> scanbodies = {});

  Id getId() const override { return m_record.id; }
  // The text getters return copies, which stay valid after the entity is gone.
  std::string getOrderCode() const override { return m_record.orderCode; }
  std::string getCompany() const override { return m_record.company; }
  std::string getSeries() const override { return m_record.series; }
  double getDiameter() const override { return m_record.diameter; }
  double getLength() const override { return m_record.length; }
  double getApexDiameter() const override { return m_record.apexDiameter; }
  double getCollarHeight() const override { return m_record.collarHeight; }
  std::string getColor() const override { return m_record.color; }
  std::string getAuxText() const override { return m_record.auxText; }
  std::string getConnectionType() const override { return m_record.connectionType; }
  // Null if the record names no default, the repository is gone or the repository has no such
  // sleeve.
  std::shared_ptr<ISleeve> getDefaultSleeve() const override;
  std::shared_ptr<ISurgicalKit> getDefaultSurgicalKit() const override;
  std::vector<std::shared_ptr<ISleeve>> getSleeves() const override;
  std::vector<std::shared_ptr<ISurgicalKit>> getSurgicalKits() const override;
  // Takes only the sleeve's id, as the implant's own id completes the pair. Whether the pair has
  // any distances shows only when the algorithm is requested.
  std::shared_ptr<IImplantSleeve> getImplantSleeve(Id sleeveId) const override;
  std::shared_ptr<IModel3D> getModel() const override;
  std::vector<std::shared_ptr<IScanbody>> getScanbodies() const override;
  std::shared_ptr<IScanbody> getDefaultScanbody() const override;
  bool isFixationPin() const override { return m_record.isFixationPin; }
  bool isLocked() const override { return m_record.isLocked; }
  int getQuadrant() const override { return m_record.quadrant; }
  int getPosition() const override { return m_record.position; }
  int getToothNumber() const override { return m_record.toothNumber; }

 private:
  // Set at construction and not changed afterwards, so the id in it can be used for each later
  // lookup.
  ImplantRecord m_record;
  std::weak_ptr<ISleeveRepository> m_sleeves;
  std::weak_ptr<IImplantSleeveRepository> m_implantSleeves;
  std::weak_ptr<IModel3DRepository> m_models;
  std::weak_ptr<IScanbodyRepository> m_scanbodies;
};

using IImplantFactory =
    IFactory<IImplant, ImplantRecord, std::weak_ptr<ISleeveRepository>,
             std::weak_ptr<IImplantSleeveRepository>, std::weak_ptr<IModel3DRepository>,
             std::weak_ptr<IScanbodyRepository>>;
using ImplantFactory = Factory<Implant, IImplantFactory>;

// The placement of one scan body on one implant. It has no links, since its single answer is in
// the record.
class ImplantScanbody final : public IImplantScanbody {
 public:
  explicit ImplantScanbody(ImplantScanbodyRecord record) : m_record(std::move(record)) {}
  std::string getTransformation() const override { return m_record.transformation; }

 private:
  ImplantScanbodyRecord m_record;
};

using IImplantScanbodyFactory = IFactory<IImplantScanbody, ImplantScanbodyRecord>;
using ImplantScanbodyFactory = Factory<ImplantScanbody, IImplantScanbodyFactory>;

// Holds the rows of one implant and sleeve pair and makes the algorithm for a given distance from
// them. It keeps ids rather than the two entities, and looks those up when their lengths are
// needed.
class ImplantSleeve final : public IImplantSleeve {
 public:
  ImplantSleeve(std::vector<ImplantSleeveRow> rows,
                std::weak_ptr<ISleeveParametersAlgorithmFactory> algorithms,
                std::weak_ptr<IImplantRepository> implants,
                std::weak_ptr<ISleeveRepository> sleeves);

  // The caller owns the result, and each call makes a new one. Null also when the implant, the
  // sleeve or the algorithm factory can no longer be reached.
  std::unique_ptr<ISleeveParametersAlgorithm> getParametersAlgorithm(
      double distance) const override;

 private:
  // May be empty, which means that the pair has no distances.
  std::vector<ImplantSleeveRow> m_rows;
  // Points to a factory that `ImplantSleeveRepository` owns, so no algorithm can be made once that
  // repository is gone.
  std::weak_ptr<ISleeveParametersAlgorithmFactory> m_algorithms;
  std::weak_ptr<IImplantRepository> m_implants;
  std::weak_ptr<ISleeveRepository> m_sleeves;
};

using IImplantSleeveFactory =
    IFactory<IImplantSleeve, std::vector<ImplantSleeveRow>,
             std::weak_ptr<ISleeveParametersAlgorithmFactory>, std::weak_ptr<IImplantRepository>,
             std::weak_ptr<ISleeveRepository>>;
using ImplantSleeveFactory = Factory<ImplantSleeve, IImplantSleeveFactory>;

// A scan body as read for one particular abutment or for none. The same id can thus occur in
// several objects whose transformations differ, so the id alone does not identify one.
class Scanbody final : public IScanbody {
 public:
  Scanbody(ScanbodyRecord record, std::weak_ptr<IModel3DRepository> models,
           std::weak_ptr<IImplantScanbodyRepository> implantScanbodies);

  Id getId() const override { return m_record.id; }
  std::string getOrderCode() const override { return m_record.orderCode; }
  std::string getName() const override { return m_record.name; }
  std::string getDescription() const override { return m_record.description; }
  std::string getSeries() const override { return m_record.series; }
  // Which placement is returned depends on the abutment in the record as well as on the arguments,
  // so two objects with the same id may answer differently.
  std::string getTransformationForAbutment(Id implantId,
                                           const std::string& abutmentOrderCode) const override;
  std::string getReferencePlaneNormal() const override { return m_record.referencePlaneNormal; }
  std::shared_ptr<IModel3D> getModel() const override;
  // An abutment id of 0 marks a scan body that was read without one.
  bool hasAbutment() const override { return m_record.abutmentId != 0; }
  std::string getGeomParams() const override { return m_record.geomParams; }

 private:
  ScanbodyRecord m_record;
  std::weak_ptr<IModel3DRepository> m_models;
  std::weak_ptr<IImplantScanbodyRepository> m_implantScanbodies;
};

using IScanbodyFactory = IFactory<IScanbody, ScanbodyRecord, std::weak_ptr<IModel3DRepository>,
                                  std::weak_ptr<IImplantScanbodyRepository>>;
using ScanbodyFactory = Factory<Scanbody, IScanbodyFactory>;

// Belongs to the kit named in its record and looks that kit up on request. The kit finds its
// sleeves in the same way, so neither holds the other.
class Sleeve final : public ISleeve {
 public:
  Sleeve(SleeveRecord record, std::weak_ptr<IModel3DRepository> models,
         std::weak_ptr<ISurgicalKitRepository> kits);

  Id getId() const override { return m_record.id; }
  std::shared_ptr<ISurgicalKit> getSurgicalKit() const override;
  std::string getOrderCode() const override { return m_record.orderCode; }
  std::string getName() const override { return m_record.name; }
  std::string getDescription() const override { return m_record.description; }
  std::string getCompany() const override { return m_record.company; }
  double getLength() const override { return m_record.length; }
  double getInnerRadius() const override { return m_record.innerRadius; }
  double getThickness() const override { return m_record.thickness; }
  std::string getGeomParam() const override { return m_record.geomParam; }
  std::string getColor() const override { return m_record.color; }
  std::shared_ptr<IModel3D> getModel() const override;

 private:
  SleeveRecord m_record;
  // Has to be the repository of sleeve models: the type is the same for implants and scan bodies,
  // and only the id is passed.
  std::weak_ptr<IModel3DRepository> m_models;
  std::weak_ptr<ISurgicalKitRepository> m_kits;
};

using ISleeveFactory = IFactory<ISleeve, SleeveRecord, std::weak_ptr<IModel3DRepository>,
                                std::weak_ptr<ISurgicalKitRepository>>;
using SleeveFactory = Factory<Sleeve, ISleeveFactory>;

// Stores no list of its sleeves; it asks for them by its own id, so the sleeves' records decide
// what belongs to the kit.
class SurgicalKit final : public ISurgicalKit {
 public:
  SurgicalKit(SurgicalKitRecord record, std::weak_ptr<ISleeveRepository> sleeves);

  Id getId() const override { return m_record.id; }
  std::string getName() const override { return m_record.name; }
  std::string getEnum() const override { return m_record.enumValue; }
  std::string getDescription() const override { return m_record.description; }
  // An empty list means either that the kit has no sleeves or that the repository is gone; the
  // caller cannot tell which.
  std::vector<std::shared_ptr<ISleeve>> getSleeves() const override;

 private:
  SurgicalKitRecord m_record;
  // A strong pointer here could keep the repositories alive for good, because sleeves and kits are
  // cached by repositories that link to each other.
  std::weak_ptr<ISleeveRepository> m_sleeves;
};

using ISurgicalKitFactory =
    IFactory<ISurgicalKit, SurgicalKitRecord, std::weak_ptr<ISleeveRepository>>;
using SurgicalKitFactory = Factory<SurgicalKit, ISurgicalKitFactory>;

}  // namespace zarn

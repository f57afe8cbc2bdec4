#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue/domain/entities.h"
#include "support/dental/surgical_kits.h"

// Where catalogue entities come from. What the catalogue lacks is null or an empty list. Use them
// on the thread that opened the database.
namespace zarn {

class IImplantRepository {
 public:
  virtual ~IImplantRepository() = default;
  virtual std::shared_ptr<IImplant> get(Id id) = 0;
  /// An empty company matches any. Where the row names no default sleeve and the implant's maker
  /// offers exactly one for it, that one is its default. Asks the database on every call.
  virtual std::shared_ptr<IImplant> getByOrderCode(const std::string& orderCode,
                                                   const std::string& company) = 0;
};

class IModel3DRepository {
 public:
  virtual ~IModel3DRepository() = default;
  /// Never null: an owner without a model has one without data. Read afresh on every call.
  virtual std::shared_ptr<IModel3D> get(Id ownerId) = 0;
};

class IImplantScanbodyRepository {
 public:
  virtual ~IImplantScanbodyRepository() = default;
  virtual std::shared_ptr<IImplantScanbody> get(Id implantId, Id scanbodyId) = 0;
};

class IImplantSleeveRepository {
 public:
  virtual ~IImplantSleeveRepository() = default;
  /// Never null: a pair without distances has a relation without an algorithm.
  virtual std::shared_ptr<IImplantSleeve> get(Id implantId, Id sleeveId) = 0;
};

class IScanbodyRepository {
 public:
  virtual ~IScanbodyRepository() = default;
  /// The scan body as it sits on that abutment; null when the abutment has scan bodies but not this
  /// one. Without an abutment, or for one that has no scan bodies, the scan body by itself.
  virtual std::shared_ptr<IScanbody> get(Id id, const std::string& abutmentOrderCode) = 0;
  virtual std::shared_ptr<IScanbody> getByOrderCode(const std::string& orderCode,
                                                    const std::string& abutmentOrderCode) = 0;
  virtual std::vector<std::shared_ptr<IScanbody>> getForImplant(Id implantId) = 0;
  virtual std::vector<std::shared_ptr<IScanbody>> getForAbutment(
      const std::string& abutmentOrderCode) = 0;
};

class ISleeveRepository {
 public:
  virtual ~ISleeveRepository() = default;
  virtual std::shared_ptr<ISleeve> get(Id id) = 0;
  virtual std::vector<std::shared_ptr<ISleeve>> getByKit(Id kitId) = 0;
  virtual std::vector<std::shared_ptr<ISleeve>> getForImplant(Id implantId) = 0;
};

class ISurgicalKitRepository : public ISurgicalKitNames {
 public:
  virtual std::shared_ptr<ISurgicalKit> get(Id id) = 0;
  /// In ascending order of id.
  virtual std::vector<std::shared_ptr<ISurgicalKit>> getAll() = 0;
};

}  // namespace zarn

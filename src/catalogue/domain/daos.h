/*
 * Abstract, read-only queries that hand out catalogue records by value, split by the kind of
 * record. A query for one row answers with an optional and a query for several with a vector, so a
 * caller handles absence as a normal result. Since a failure looks the same as a missing row,
 * callers cannot tell the two apart.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalogue/domain/records.h"

// What the repositories need of a store of records. A failure reads as no row.
namespace zarn {

class IImplantDAO {
 public:
  // Virtual because the repositories own their DAOs through a `unique_ptr` to the interface and
  // destroy them that way.
  virtual ~IImplantDAO() = default;
  virtual std::optional<ImplantRecord> getById(Id id) const = 0;
  /// See `IImplantRepository::getByOrderCode`.
  virtual std::optional<ImplantRecord> getByOrderCode(const std::string& orderCode,
                                                      const std::string& company) const = 0;
};

class IImplantModelDAO {
 public:
  virtual ~IImplantModelDAO() = default;
  // There is no optional here: empty bytes stand for an implant without a model, as
  // `IModel3D::getData` promises.
  virtual ModelBytes getByImplantId(Id implantId) const = 0;
};

class IImplantScanbodyDAO {
 public:
  virtual ~IImplantScanbodyDAO() = default;
  virtual std::optional<ImplantScanbodyRecord> get(Id implantId, Id scanbodyId) const = 0;
};

class IImplantSleeveDAO {
 public:
  virtual ~IImplantSleeveDAO() = default;
  // One pair may have several rows. They must all belong to that pair, because `ImplantSleeve`
  // takes both ids from the first row only.
  virtual std::vector<ImplantSleeveRow> get(Id implantId, Id sleeveId) const = 0;
};

class IScanbodyDAO {
 public:
  virtual ~IScanbodyDAO() = default;
  virtual std::optional<ScanbodyRecord> getById(Id id) const = 0;
  virtual std::optional<ScanbodyRecord> getByOrderCode(const std::string& orderCode) const = 0;
  /// The lists leave deleted scan bodies out.
  virtual std::vector<ScanbodyRecord> getForImplant(Id implantId) const = 0;
  virtual std::vector<ScanbodyRecord> getForAbutment(
      const std::string& abutmentOrderCode) const = 0;
  virtual std::vector<ScanbodyRecord> getForAbutmentAndId(
      Id id, const std::string& abutmentOrderCode) const = 0;
};

class IScanbodyModelDAO {
 public:
  virtual ~IScanbodyModelDAO() = default;
  virtual ModelBytes getByScanbodyId(Id scanbodyId) const = 0;
};

class ISleeveDAO {
 public:
  virtual ~ISleeveDAO() = default;
  virtual std::optional<SleeveRecord> getById(Id id) const = 0;
  virtual std::vector<SleeveRecord> getByKit(Id kitId) const = 0;
  /// Each sleeve once, however many distances it has.
  virtual std::vector<SleeveRecord> getForImplant(Id implantId) const = 0;
};

class ISleeveModelDAO {
 public:
  virtual ~ISleeveModelDAO() = default;
  virtual ModelBytes getBySleeveId(Id sleeveId) const = 0;
};

class ISurgicalKitDAO {
 public:
  virtual ~ISurgicalKitDAO() = default;
  virtual std::optional<SurgicalKitRecord> getById(Id id) const = 0;
  virtual std::vector<SurgicalKitRecord> getAll() const = 0;
};

}  // namespace zarn

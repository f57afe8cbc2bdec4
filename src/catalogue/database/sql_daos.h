#pragma once

#include "catalogue/domain/daos.h"

// The DAOs over the connection that `db::SqlDB` holds open. They hold no state and only read.
namespace zarn {

class ImplantDAO final : public IImplantDAO {
 public:
  std::optional<ImplantRecord> getById(Id id) const override;
  std::optional<ImplantRecord> getByOrderCode(const std::string& orderCode,
                                              const std::string& company) const override;
};

class ImplantModelDAO final : public IImplantModelDAO {
 public:
  ModelBytes getByImplantId(Id implantId) const override;
};

class ImplantScanbodyDAO final : public IImplantScanbodyDAO {
 public:
  std::optional<ImplantScanbodyRecord> get(Id implantId, Id scanbodyId) const override;
};

class ImplantSleeveDAO final : public IImplantSleeveDAO {
 public:
  std::vector<ImplantSleeveRow> get(Id implantId, Id sleeveId) const override;
};

class ScanbodyDAO final : public IScanbodyDAO {
 public:
  std::optional<ScanbodyRecord> getById(Id id) const override;
  std::optional<ScanbodyRecord> getByOrderCode(const std::string& orderCode) const override;
  std::vector<ScanbodyRecord> getForImplant(Id implantId) const override;
  std::vector<ScanbodyRecord> getForAbutment(const std::string& abutmentOrderCode) const override;
  std::vector<ScanbodyRecord> getForAbutmentAndId(
      Id id, const std::string& abutmentOrderCode) const override;
};

class ScanbodyModelDAO final : public IScanbodyModelDAO {
 public:
  ModelBytes getByScanbodyId(Id scanbodyId) const override;
};

class SleeveDAO final : public ISleeveDAO {
 public:
  std::optional<SleeveRecord> getById(Id id) const override;
  std::vector<SleeveRecord> getByKit(Id kitId) const override;
  std::vector<SleeveRecord> getForImplant(Id implantId) const override;
};

class SleeveModelDAO final : public ISleeveModelDAO {
 public:
  ModelBytes getBySleeveId(Id sleeveId) const override;
};

class SurgicalKitDAO final : public ISurgicalKitDAO {
 public:
  std::optional<SurgicalKitRecord> getById(Id id) const override;
  std::vector<SurgicalKitRecord> getAll() const override;
};

}  // namespace zarn

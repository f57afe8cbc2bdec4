/*
 * Declares the repositories that read records through a DAO and have a factory turn them into
 * shared entities. The identity caches hold entities strongly, while entities point back to the
 * repositories weakly, so these members form no ownership cycle. A relation is answered by going
 * from an entity through its weak link to a repository, whose entities carry links for the next
 * hop. Setters supply the links between repositories that refer to each other, since neither could
 * be constructed first with the other in hand.
 */
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/domain/daos.h"
#include "catalogue/domain/indexed_container.h"
#include "catalogue/domain/record_entities.h"
#include "catalogue/domain/repositories.h"

// The repositories over DAOs. The catalogue does not change while the program runs, so one row
// stays one object. They know each other weakly: link them before the first entity is asked for.
namespace zarn {

// Passing the read method as a template argument lets one class serve DAOs whose methods differ in
// name. The method must be const, take a single Id and return ModelBytes.
template <class DAO, ModelBytes (DAO::*read)(Id) const>
class ModelRepository final : public IModel3DRepository {
 public:
  ModelRepository(std::unique_ptr<DAO> dao, std::unique_ptr<IModel3DFactory> factory)
      : m_dao(std::move(dao)), m_factory(std::move(factory)) {}

  // Nothing is cached, so each call reads the bytes again and has the factory make another object
  // from them. Neither pointer may be null, as both are dereferenced unchecked.
  std::shared_ptr<IModel3D> get(Id ownerId) override {
    // The outer parentheses are required, because a call binds tighter than `.*`.
    return m_factory->create((*m_dao.*read)(ownerId));
  }

 private:
  std::unique_ptr<DAO> m_dao;
  std::unique_ptr<IModel3DFactory> m_factory;
};

using ImplantModelRepository = ModelRepository<IImplantModelDAO, &IImplantModelDAO::getByImplantId>;
using ScanbodyModelRepository =
    ModelRepository<IScanbodyModelDAO, &IScanbodyModelDAO::getByScanbodyId>;
using SleeveModelRepository = ModelRepository<ISleeveModelDAO, &ISleeveModelDAO::getBySleeveId>;

class ImplantRepository final : public IImplantRepository {
 public:
  ImplantRepository(std::unique_ptr<EntityCache<Id, IImplant>> cache,
                    std::unique_ptr<IImplantDAO> dao, std::unique_ptr<IImplantFactory> factory,
                    std::weak_ptr<IModel3DRepository> models);
  // An implant keeps the links it was constructed with, so calling this later does not reach
  // implants that already exist. The model repository depends on no other repository and so can
  // come in through the constructor.
  void setRepositories(std::weak_ptr<ISleeveRepository> sleeves,
                       std::weak_ptr<IImplantSleeveRepository> implantSleeves,
                       std::weak_ptr<IScanbodyRepository> scanbodies);

  std::shared_ptr<IImplant> get(Id id) override;
  std::shared_ptr<IImplant> getByOrderCode(const std::string& orderCode,
                                           const std::string& company) override;

 private:
  std::shared_ptr<IImplant> create(const ImplantRecord& record) const;

  std::unique_ptr<EntityCache<Id, IImplant>> m_cache;
  std::unique_ptr<IImplantDAO> m_dao;
  std::unique_ptr<IImplantFactory> m_factory;
  std::weak_ptr<ISleeveRepository> m_sleeves;
  std::weak_ptr<IImplantSleeveRepository> m_implantSleeves;
  std::weak_ptr<IScanbodyRepository> m_scanbodies;
  std::weak_ptr<IModel3DRepository> m_models;
};

// Has neither cache nor links: its entity is a bare record with no relations to look up.
class ImplantScanbodyRepository final : public IImplantScanbodyRepository {
 public:
  ImplantScanbodyRepository(std::unique_ptr<IImplantScanbodyDAO> dao,
                            std::unique_ptr<IImplantScanbodyFactory> factory);

  // `Scanbody` takes a null answer as no placement on this implant and falls back to its own.
  std::shared_ptr<IImplantScanbody> get(Id implantId, Id scanbodyId) override;

 private:
  std::unique_ptr<IImplantScanbodyDAO> m_dao;
  std::unique_ptr<IImplantScanbodyFactory> m_factory;
};

class ImplantSleeveRepository final : public IImplantSleeveRepository {
 public:
  using Key = std::pair<Id, Id>;  ///< Implant and sleeve.

  ImplantSleeveRepository(std::unique_ptr<EntityCache<Key, IImplantSleeve>> cache,
                          std::unique_ptr<IImplantSleeveDAO> dao,
                          std::unique_ptr<IImplantSleeveFactory> factory,
                          std::unique_ptr<ISleeveParametersAlgorithmFactory> algorithms);
  void setRepositories(std::weak_ptr<IImplantRepository> implants,
                       std::weak_ptr<ISleeveRepository> sleeves);

  std::shared_ptr<IImplantSleeve> get(Id implantId, Id sleeveId) override;

 private:
  std::unique_ptr<EntityCache<Key, IImplantSleeve>> m_cache;
  std::unique_ptr<IImplantSleeveDAO> m_dao;
  std::unique_ptr<IImplantSleeveFactory> m_factory;
  // Arrives as a unique pointer but is kept as a shared one, since the entities hold weak pointers
  // to it and those need shared ownership.
  std::shared_ptr<ISleeveParametersAlgorithmFactory> m_algorithms;
  std::weak_ptr<IImplantRepository> m_implants;
  std::weak_ptr<ISleeveRepository> m_sleeves;
};

// The abutment is part of the key because a record's transformation depends on it: scan body 5
// read for abutments A and B has two keys, as one entity could not answer for both.
class ScanbodyRepository final : public IScanbodyRepository {
 public:
  using Key = std::pair<Id, std::string>;  ///< Scan body and the abutment it sits on, if any.

  ScanbodyRepository(std::unique_ptr<EntityCache<Key, IScanbody>> cache,
                     std::unique_ptr<IScanbodyDAO> dao, std::unique_ptr<IScanbodyFactory> factory,
                     std::weak_ptr<IModel3DRepository> models);
  void setImplantScanbodyRepository(std::weak_ptr<IImplantScanbodyRepository> implantScanbodies);

  std::shared_ptr<IScanbody> get(Id id, const std::string& abutmentOrderCode) override;
  std::shared_ptr<IScanbody> getByOrderCode(const std::string& orderCode,
                                            const std::string& abutmentOrderCode) override;
  std::vector<std::shared_ptr<IScanbody>> getForImplant(Id implantId) override;
  std::vector<std::shared_ptr<IScanbody>> getForAbutment(
      const std::string& abutmentOrderCode) override;

 private:
  std::shared_ptr<IScanbody> getOrCreate(const ScanbodyRecord& record);
  std::vector<std::shared_ptr<IScanbody>> getEach(const std::vector<ScanbodyRecord>& records);

  std::unique_ptr<EntityCache<Key, IScanbody>> m_cache;
  std::unique_ptr<IScanbodyDAO> m_dao;
  std::unique_ptr<IScanbodyFactory> m_factory;
  std::weak_ptr<IModel3DRepository> m_models;
  std::weak_ptr<IImplantScanbodyRepository> m_implantScanbodies;
};

class SleeveRepository final : public ISleeveRepository {
 public:
  SleeveRepository(std::unique_ptr<EntityCache<Id, ISleeve>> cache, std::unique_ptr<ISleeveDAO> dao,
                   std::unique_ptr<ISleeveFactory> factory,
                   std::weak_ptr<IModel3DRepository> models);
  // A sleeve asks the kits for its kit and a kit asks the sleeves for its sleeves, hence a setter
  // on both sides.
  void setSurgicalKitRepository(std::weak_ptr<ISurgicalKitRepository> kits);

  std::shared_ptr<ISleeve> get(Id id) override;
  std::vector<std::shared_ptr<ISleeve>> getByKit(Id kitId) override;
  std::vector<std::shared_ptr<ISleeve>> getForImplant(Id implantId) override;

 private:
  std::shared_ptr<ISleeve> getOrCreate(const SleeveRecord& record);
  std::vector<std::shared_ptr<ISleeve>> getEach(const std::vector<SleeveRecord>& records);

  std::unique_ptr<EntityCache<Id, ISleeve>> m_cache;
  std::unique_ptr<ISleeveDAO> m_dao;
  std::unique_ptr<ISleeveFactory> m_factory;
  std::weak_ptr<IModel3DRepository> m_models;
  std::weak_ptr<ISurgicalKitRepository> m_kits;
};

class SurgicalKitRepository final : public ISurgicalKitRepository {
 public:
  SurgicalKitRepository(std::unique_ptr<EntityCache<Id, ISurgicalKit>> cache,
                        std::unique_ptr<ISurgicalKitDAO> dao,
                        std::unique_ptr<ISurgicalKitFactory> factory);
  void setSleeveRepository(std::weak_ptr<ISleeveRepository> sleeves);

  std::shared_ptr<ISurgicalKit> get(Id id) override;
  std::vector<std::shared_ptr<ISurgicalKit>> getAll() override;
  std::vector<SurgicalKitName> kitNames() const override;

 private:
  // Can fill the cache although it is const, because a const `unique_ptr` still gives mutable
  // access to its target; only the flag has to be mutable.
  void loadAll() const;

  std::unique_ptr<EntityCache<Id, ISurgicalKit>> m_cache;
  std::unique_ptr<ISurgicalKitDAO> m_dao;
  std::unique_ptr<ISurgicalKitFactory> m_factory;
  std::weak_ptr<ISleeveRepository> m_sleeves;
  // The cache alone cannot tell a catalogue without kits from one not yet read, so the flag
  // records it.
  mutable bool m_loaded = false;
};

}  // namespace zarn

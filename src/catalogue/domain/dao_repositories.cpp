#include "catalogue/domain/dao_repositories.h"

namespace zarn {

ImplantRepository::ImplantRepository(std::unique_ptr<EntityCache<Id, IImplant>> cache,
                                     std::unique_ptr<IImplantDAO> dao,
                                     std::unique_ptr<IImplantFactory> factory,
                                     std::weak_ptr<IModel3DRepository> models)
    : m_cache(std::move(cache)),
      m_dao(std::move(dao)),
      m_factory(std::move(factory)),
      m_models(std::move(models)) {}

void ImplantRepository::setRepositories(std::weak_ptr<ISleeveRepository> sleeves,
                                        std::weak_ptr<IImplantSleeveRepository> implantSleeves,
                                        std::weak_ptr<IScanbodyRepository> scanbodies) {
  m_sleeves = std::move(sleeves);
  m_implantSleeves = std::move(implantSleeves);
  m_scanbodies = std::move(scanbodies);
}

std::shared_ptr<IImplant> ImplantRepository::create(const ImplantRecord& record) const {
  return m_factory->create(record, m_sleeves, m_implantSleeves, m_models, m_scanbodies);
}

std::shared_ptr<IImplant> ImplantRepository::get(Id id) {
  if (const auto [found, implant] = m_cache->find(id); found) return implant;
  const auto record = m_dao->getById(id);
  return record ? m_cache->put(id, create(*record)) : nullptr;
}

// Bypasses the cache: this record may have a default sleeve that the one read by id has not.
std::shared_ptr<IImplant> ImplantRepository::getByOrderCode(const std::string& orderCode,
                                                            const std::string& company) {
  const auto record = m_dao->getByOrderCode(orderCode, company);
  return record ? create(*record) : nullptr;
}

ImplantScanbodyRepository::ImplantScanbodyRepository(
    std::unique_ptr<IImplantScanbodyDAO> dao, std::unique_ptr<IImplantScanbodyFactory> factory)
    : m_dao(std::move(dao)), m_factory(std::move(factory)) {}

std::shared_ptr<IImplantScanbody> ImplantScanbodyRepository::get(Id implantId, Id scanbodyId) {
  const auto record = m_dao->get(implantId, scanbodyId);
  return record ? m_factory->create(*record) : nullptr;
}

ImplantSleeveRepository::ImplantSleeveRepository(
    std::unique_ptr<EntityCache<Key, IImplantSleeve>> cache, std::unique_ptr<IImplantSleeveDAO> dao,
    std::unique_ptr<IImplantSleeveFactory> factory,
    std::unique_ptr<ISleeveParametersAlgorithmFactory> algorithms)
    : m_cache(std::move(cache)),
      m_dao(std::move(dao)),
      m_factory(std::move(factory)),
      m_algorithms(std::move(algorithms)) {}

void ImplantSleeveRepository::setRepositories(std::weak_ptr<IImplantRepository> implants,
                                              std::weak_ptr<ISleeveRepository> sleeves) {
  m_implants = std::move(implants);
  m_sleeves = std::move(sleeves);
}

std::shared_ptr<IImplantSleeve> ImplantSleeveRepository::get(Id implantId, Id sleeveId) {
  const Key key{implantId, sleeveId};
  if (const auto [found, relation] = m_cache->find(key); found) return relation;
  return m_cache->put(
      key, m_factory->create(m_dao->get(implantId, sleeveId), m_algorithms, m_implants, m_sleeves));
}

ScanbodyRepository::ScanbodyRepository(std::unique_ptr<EntityCache<Key, IScanbody>> cache,
                                       std::unique_ptr<IScanbodyDAO> dao,
                                       std::unique_ptr<IScanbodyFactory> factory,
                                       std::weak_ptr<IModel3DRepository> models)
    : m_cache(std::move(cache)),
      m_dao(std::move(dao)),
      m_factory(std::move(factory)),
      m_models(std::move(models)) {}

void ScanbodyRepository::setImplantScanbodyRepository(
    std::weak_ptr<IImplantScanbodyRepository> implantScanbodies) {
  m_implantScanbodies = std::move(implantScanbodies);
}

std::shared_ptr<IScanbody> ScanbodyRepository::getOrCreate(const ScanbodyRecord& record) {
  const Key key{record.id, record.abutmentOrderCode};
  if (const auto [found, scanbody] = m_cache->find(key); found) return scanbody;
  return m_cache->put(key, m_factory->create(record, m_models, m_implantScanbodies));
}

// The cached plain scan body must not stand in for the one on an abutment: their placements differ.
std::shared_ptr<IScanbody> ScanbodyRepository::get(Id id, const std::string& abutmentOrderCode) {
  const Key key{id, abutmentOrderCode};
  if (const auto [found, scanbody] = m_cache->find(key); found) return scanbody;

  if (const auto onAbutment = m_dao->getForAbutment(abutmentOrderCode); !onAbutment.empty()) {
    for (const ScanbodyRecord& record : onAbutment) getOrCreate(record);
    return m_cache->find(key).second;
  }
  const auto record = m_dao->getById(id);
  return record ? getOrCreate(*record) : nullptr;
}

std::shared_ptr<IScanbody> ScanbodyRepository::getByOrderCode(
    const std::string& orderCode, const std::string& abutmentOrderCode) {
  const auto record = m_dao->getByOrderCode(orderCode);
  return record ? get(record->id, abutmentOrderCode) : nullptr;
}

std::vector<std::shared_ptr<IScanbody>> ScanbodyRepository::getEach(
    const std::vector<ScanbodyRecord>& records) {
  std::vector<std::shared_ptr<IScanbody>> scanbodies;
  for (const ScanbodyRecord& record : records) {
    if (auto scanbody = get(record.id, record.abutmentOrderCode)) {
      scanbodies.push_back(std::move(scanbody));
    }
  }
  return scanbodies;
}

std::vector<std::shared_ptr<IScanbody>> ScanbodyRepository::getForImplant(Id implantId) {
  return getEach(m_dao->getForImplant(implantId));
}

std::vector<std::shared_ptr<IScanbody>> ScanbodyRepository::getForAbutment(
    const std::string& abutmentOrderCode) {
  return getEach(m_dao->getForAbutment(abutmentOrderCode));
}

SleeveRepository::SleeveRepository(std::unique_ptr<EntityCache<Id, ISleeve>> cache,
                                   std::unique_ptr<ISleeveDAO> dao,
                                   std::unique_ptr<ISleeveFactory> factory,
                                   std::weak_ptr<IModel3DRepository> models)
    : m_cache(std::move(cache)),
      m_dao(std::move(dao)),
      m_factory(std::move(factory)),
      m_models(std::move(models)) {}

void SleeveRepository::setSurgicalKitRepository(std::weak_ptr<ISurgicalKitRepository> kits) {
  m_kits = std::move(kits);
}

std::shared_ptr<ISleeve> SleeveRepository::getOrCreate(const SleeveRecord& record) {
  if (const auto [found, sleeve] = m_cache->find(record.id); found) return sleeve;
  return m_cache->put(record.id, m_factory->create(record, m_models, m_kits));
}

std::shared_ptr<ISleeve> SleeveRepository::get(Id id) {
  if (const auto [found, sleeve] = m_cache->find(id); found) return sleeve;
  const auto record = m_dao->getById(id);
  return record ? getOrCreate(*record) : nullptr;
}

std::vector<std::shared_ptr<ISleeve>> SleeveRepository::getEach(
    const std::vector<SleeveRecord>& records) {
  std::vector<std::shared_ptr<ISleeve>> sleeves;
  for (const SleeveRecord& record : records) sleeves.push_back(getOrCreate(record));
  return sleeves;
}

std::vector<std::shared_ptr<ISleeve>> SleeveRepository::getByKit(Id kitId) {
  return getEach(m_dao->getByKit(kitId));
}

std::vector<std::shared_ptr<ISleeve>> SleeveRepository::getForImplant(Id implantId) {
  return getEach(m_dao->getForImplant(implantId));
}

SurgicalKitRepository::SurgicalKitRepository(std::unique_ptr<EntityCache<Id, ISurgicalKit>> cache,
                                             std::unique_ptr<ISurgicalKitDAO> dao,
                                             std::unique_ptr<ISurgicalKitFactory> factory)
    : m_cache(std::move(cache)), m_dao(std::move(dao)), m_factory(std::move(factory)) {}

void SurgicalKitRepository::setSleeveRepository(std::weak_ptr<ISleeveRepository> sleeves) {
  m_sleeves = std::move(sleeves);
}

void SurgicalKitRepository::loadAll() const {
  if (std::exchange(m_loaded, true)) return;
  m_cache->clear();
  for (const SurgicalKitRecord& record : m_dao->getAll()) {
    m_cache->put(record.id, m_factory->create(record, m_sleeves));
  }
}

std::shared_ptr<ISurgicalKit> SurgicalKitRepository::get(Id id) {
  loadAll();
  return m_cache->find(id).second;
}

std::vector<std::shared_ptr<ISurgicalKit>> SurgicalKitRepository::getAll() {
  loadAll();
  return valuesOf(*m_cache);
}

std::vector<SurgicalKitName> SurgicalKitRepository::kitNames() const {
  loadAll();
  std::vector<SurgicalKitName> names;
  for (const auto& kit : valuesOf(*m_cache)) {
    names.push_back({static_cast<int>(kit->getId()), QString::fromStdString(kit->getEnum()),
                     QString::fromStdString(kit->getDescription())});
  }
  return names;
}

}  // namespace zarn

/*
 * Implements the entity methods that follow a relation to another entity. They go through `ask`,
 * which locks a weak link, calls one repository method with ids from the record and returns the
 * answer, or an empty one if the link is dead. Nothing found is stored in the entity, so the next
 * call asks again. Callers therefore have to expect null or an empty list from a relation at any
 * time.
 */
#include "catalogue/domain/record_entities.h"

#include <functional>
#include <type_traits>

namespace zarn {
namespace {

/// The repository's answer, or the empty one when the repository is gone.
template <class Repository, class Question, class... Arguments>
auto ask(const std::weak_ptr<Repository>& link, Question question, const Arguments&... arguments) {
  using Answer = std::invoke_result_t<Question, Repository&, const Arguments&...>;
  // The locked pointer keeps the repository alive until the call has returned, even if its last
  // other owner lets go meanwhile.
  const std::shared_ptr<Repository> repository = link.lock();
  // `Answer{}` is a null pointer or an empty vector, depending on what the method returns.
  return repository ? std::invoke(question, *repository, arguments...) : Answer{};
}

}  // namespace

// The weak pointers are of unrelated types, so passing them in the wrong order does not compile.
Implant::Implant(ImplantRecord record, std::weak_ptr<ISleeveRepository> sleeves,
                 std::weak_ptr<IImplantSleeveRepository> implantSleeves,
                 std::weak_ptr<IModel3DRepository> models,
                 std::weak_ptr<IScanbodyRepository> scanbodies)
    : m_record(std::move(record)),
      m_sleeves(std::move(sleeves)),
      m_implantSleeves(std::move(implantSleeves)),
      m_models(std::move(models)),
      m_scanbodies(std::move(scanbodies)) {}

std::shared_ptr<ISleeve> Implant::getDefaultSleeve() const {
  // Id 0 means that the record names no default sleeve, so the repository is not asked.
  if (m_record.defaultSleeveId == 0) return nullptr;
  return ask(m_sleeves, &ISleeveRepository::get, m_record.defaultSleeveId);
}

// The record holds no kit of its own; the default kit is that of the default sleeve, and null if
// either is missing.
std::shared_ptr<ISurgicalKit> Implant::getDefaultSurgicalKit() const {
  const auto sleeve = getDefaultSleeve();
  return sleeve ? sleeve->getSurgicalKit() : nullptr;
}

std::vector<std::shared_ptr<ISleeve>> Implant::getSleeves() const {
  return ask(m_sleeves, &ISleeveRepository::getForImplant, m_record.id);
}

std::vector<std::shared_ptr<ISurgicalKit>> Implant::getSurgicalKits() const {
  std::vector<std::shared_ptr<ISurgicalKit>> kits;
  // Sleeves are dereferenced unchecked, so `getForImplant` must not put null into its list.
  for (const auto& sleeve : getSleeves()) {
    // A sleeve without a kit is skipped, so the result does not run parallel to `getSleeves`:
    // sleeves with kits 1, none and 1 give two entries, both kit 1.
    if (auto kit = sleeve->getSurgicalKit()) kits.push_back(std::move(kit));
  }
  return kits;
}

std::shared_ptr<IImplantSleeve> Implant::getImplantSleeve(Id sleeveId) const {
  return ask(m_implantSleeves, &IImplantSleeveRepository::get, m_record.id, sleeveId);
}

// Implants, sleeves and scan bodies share this repository interface, so a link to the wrong kind
// would compile and look the id up among another kind's models.
std::shared_ptr<IModel3D> Implant::getModel() const {
  return ask(m_models, &IModel3DRepository::get, m_record.id);
}

std::vector<std::shared_ptr<IScanbody>> Implant::getScanbodies() const {
  return ask(m_scanbodies, &IScanbodyRepository::getForImplant, m_record.id);
}

std::shared_ptr<IScanbody> Implant::getDefaultScanbody() const {
  if (m_record.defaultScanbodyId == 0) return nullptr;
  return ask(m_scanbodies, &IScanbodyRepository::get, m_record.defaultScanbodyId, std::string());
}

ImplantSleeve::ImplantSleeve(std::vector<ImplantSleeveRow> rows,
                             std::weak_ptr<ISleeveParametersAlgorithmFactory> algorithms,
                             std::weak_ptr<IImplantRepository> implants,
                             std::weak_ptr<ISleeveRepository> sleeves)
    : m_rows(std::move(rows)),
      m_algorithms(std::move(algorithms)),
      m_implants(std::move(implants)),
      m_sleeves(std::move(sleeves)) {}

std::unique_ptr<ISleeveParametersAlgorithm> ImplantSleeve::getParametersAlgorithm(
    double distance) const {
  // This must come first, since `front` on an empty vector is undefined.
  if (m_rows.empty()) return nullptr;
  const auto implant = ask(m_implants, &IImplantRepository::get, m_rows.front().implantId);
  const auto sleeve = ask(m_sleeves, &ISleeveRepository::get, m_rows.front().sleeveId);
  // Both lengths are inputs of the algorithm, so without either entity there is none to make.
  if (!implant || !sleeve) return nullptr;
  return ask(m_algorithms, &ISleeveParametersAlgorithmFactory::create, m_rows, distance,
             implant->getLength(), sleeve->getLength());
}

Scanbody::Scanbody(ScanbodyRecord record, std::weak_ptr<IModel3DRepository> models,
                   std::weak_ptr<IImplantScanbodyRepository> implantScanbodies)
    : m_record(std::move(record)),
      m_models(std::move(models)),
      m_implantScanbodies(std::move(implantScanbodies)) {}

std::string Scanbody::getTransformationForAbutment(Id implantId,
                                                   const std::string& abutmentOrderCode) const {
  // Without the `hasAbutment` test, a record with no abutment would match whenever both codes are
  // empty, and the placement on the implant would be passed over. With a record read for abutment
  // A, asking for A returns its transformation at once, while asking for B goes on to the implant.
  if (hasAbutment() && m_record.abutmentOrderCode == abutmentOrderCode) {
    return m_record.transformation;
  }
  const auto onImplant =
      ask(m_implantScanbodies, &IImplantScanbodyRepository::get, implantId, m_record.id);
  return onImplant ? onImplant->getTransformation() : m_record.transformation;
}

std::shared_ptr<IModel3D> Scanbody::getModel() const {
  return ask(m_models, &IModel3DRepository::get, m_record.id);
}

Sleeve::Sleeve(SleeveRecord record, std::weak_ptr<IModel3DRepository> models,
               std::weak_ptr<ISurgicalKitRepository> kits)
    : m_record(std::move(record)), m_models(std::move(models)), m_kits(std::move(kits)) {}

std::shared_ptr<ISurgicalKit> Sleeve::getSurgicalKit() const {
  // The kit id is passed on without a test for zero, unlike the default ids of an implant; an
  // unknown id is left to the repository.
  return ask(m_kits, &ISurgicalKitRepository::get, m_record.kitId);
}

std::shared_ptr<IModel3D> Sleeve::getModel() const {
  return ask(m_models, &IModel3DRepository::get, m_record.id);
}

SurgicalKit::SurgicalKit(SurgicalKitRecord record, std::weak_ptr<ISleeveRepository> sleeves)
    : m_record(std::move(record)), m_sleeves(std::move(sleeves)) {}

std::vector<std::shared_ptr<ISleeve>> SurgicalKit::getSleeves() const {
  return ask(m_sleeves, &ISleeveRepository::getByKit, m_record.id);
}

}  // namespace zarn

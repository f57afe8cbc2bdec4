/*
 * Chooses scan bodies for an implant from two sources, the makers' fixed set and the catalogue,
 * and keeps every body it makes. Queries by implant gather the maker bodies that accept it and
 * then the catalogue's, while a query by name asks the catalogue first and falls back to the
 * maker's body. Catalogue records become bodies only in `catalogueBody`, so the default, the lists
 * and the lookup by name share its cache. The repositories are held weakly and locked for each
 * use; when they are gone, only the maker bodies and what is already cached remain.
 */
#include "implants/scanbodies/scan_body_registry.h"

#include <regex>

#include "catalogue/domain/repositories.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/scanbodies/generic_scan_body.h"

namespace zarn {

std::unique_ptr<oxaScanBody> OxaScanbodyFactory::createGenericScanbody(
    std::shared_ptr<IScanbody> record, std::weak_ptr<IImplantRepository> implants,
    std::weak_ptr<IScanbodyRepository> scanbodies) const {
  return std::make_unique<GenericScanbody>(std::move(record), std::move(implants),
                                           std::move(scanbodies));
}

}  // namespace zarn

namespace {

/// Pif's abutments of these shapes carry the catalogue's scan bodies only.
bool isPifFamilyAbutment(const oxaImplant& implant) {
  // `regex_match` needs the whole code to fit: "CN-C0405" does, "CN-C0405X" does not. Being
  // static, the expression is compiled once.
  static const std::regex family("C[NSW]-C([0-9]{2})([0-9]{2})");
  const std::string abutment = implant.getOrderCodeAbutment();
  return implant.getCompany() == "Pif" && !abutment.empty() && std::regex_match(abutment, family);
}

}  // namespace

oxaScanBodyRegistry::oxaScanBodyRegistry(std::weak_ptr<zarn::IImplantRepository> implants,
                                         std::weak_ptr<zarn::IScanbodyRepository> scanbodies,
                                         std::vector<MakerScanBodyEntry> makers)
    : m_implants(std::move(implants)), m_scanbodies(std::move(scanbodies)) {
  std::vector<Body> ownMeshes;
  for (MakerScanBodyEntry& entry : makers) {
    const std::string name = entry.body->getName();
    // The first entry of a name wins and later ones are skipped. The body must be in the map
    // before the lookup below, which falls back to it when the catalogue has no such order code.
    const auto [at, inserted] = m_makerBodies.emplace(name, std::move(entry.body));
    if (!inserted) continue;
    // A catalogue body of the same order code takes the name's place, and the maker's mesh is
    // not needed.
    const Body resolved = entry.catalogueFirst ? getScanBodyByName(name, {}) : at->second;
    if (resolved) ownMeshes.push_back(resolved);
  }
  // Loading starts only after all names are resolved, so a maker body that the catalogue replaced
  // is never asked to load here.
  for (const Body& body : ownMeshes) body->loadModel();
}

oxaScanBodyRegistry& oxaScanBodyRegistry::instance() {
  if (oxaScanBodyRegistry* registry = ImplantEnvironment::current().scanBodies) return *registry;
  // The explicit empty list overrides the default argument, so this registry has no maker bodies
  // and, without repositories, answers each query with nothing.
  static oxaScanBodyRegistry empty({}, {}, {});
  return empty;
}

oxaScanBodyRegistry::Body oxaScanBodyRegistry::catalogueBody(
    const std::shared_ptr<zarn::IScanbody>& record, const std::string& abutmentOrderCode,
    bool forAbutment) {
  if (!record) return nullptr;
  // The flag and the abutment belong to the key because a body carries them as state: the same
  // record asked for once with `forAbutment` true and once with false gives two bodies. A repeated
  // query with the same three values returns the same object, so callers can compare pointers.
  Body& body = m_catalogueBodies[{record->getId(), abutmentOrderCode, forAbutment}];
  if (!body) {
    body = zarn::OxaScanbodyFactory().createGenericScanbody(record, m_implants, m_scanbodies);
    body->setForAbutment(forAbutment);
  }
  return body;
}

oxaScanBodyRegistry::Body oxaScanBodyRegistry::getDefaultCatalogueScanBody(
    const oxaImplant& implant) {
  const auto key = std::pair(implant.getOrderCode(), implant.getCompany());
  if (const auto known = m_defaults.find(key); known != m_defaults.end()) return known->second;
  const auto implants = m_implants.lock();
  const auto entry = implants ? implants->getByOrderCode(key.first, key.second) : nullptr;
  Body body = entry ? catalogueBody(entry->getDefaultScanbody(), {}, false) : nullptr;
  // A null answer is stored too, so an article without a default is looked up once. Nothing is
  // stored while the repository is gone, as that would turn a passing absence into a lasting
  // "none".
  if (implants) m_defaults[key] = body;
  return body;
}

void oxaScanBodyRegistry::appendCatalogueScanBodies(std::list<Body>& list,
                                                    const std::string& orderCode,
                                                    const std::string& company,
                                                    const std::string& abutmentOrderCode) {
  const auto key = std::tuple(orderCode, company, abutmentOrderCode);
  auto known = m_catalogueLists.find(key);
  if (known == m_catalogueLists.end()) {
    const auto implants = m_implants.lock();
    // Returning before the list is stored lets a later call ask again.
    if (!implants) return;
    std::list<Body> found;
    // An implant that the catalogue doesn't know gets an empty list, without the bodies for its
    // abutment either, and that empty list is kept like any other.
    if (const auto entry = implants->getByOrderCode(orderCode, company)) {
      for (const auto& record : entry->getScanbodies()) {
        if (Body body = catalogueBody(record, {}, false)) found.push_back(std::move(body));
      }
      if (const auto scanbodies = m_scanbodies.lock()) {
        for (const auto& record : scanbodies->getForAbutment(abutmentOrderCode)) {
          if (Body body = catalogueBody(record, abutmentOrderCode, true))
            found.push_back(std::move(body));
        }
      }
    }
    known = m_catalogueLists.emplace(key, std::move(found)).first;
  }
  list.insert(list.end(), known->second.begin(), known->second.end());
}

std::list<oxaScanBodyRegistry::Body> oxaScanBodyRegistry::findScanBodies(
    const oxaImplant& implant) {
  std::list<Body> list;
  if (!isPifFamilyAbutment(implant)) {
    for (const auto& [name, body] : m_makerBodies) {
      if (body->selectForImplant(implant)) list.push_back(body);
    }
  }
  appendCatalogueScanBodies(list, implant.getOrderCode(), implant.getCompany(),
                            implant.getOrderCodeAbutment());
  return list;
}

std::list<std::string> oxaScanBodyRegistry::getScanBodyNames(const oxaImplant& implant) {
  std::list<std::string> names;
  for (const Body& body : findScanBodies(implant)) names.push_back(body->getName());
  return names;
}

oxaScanBodyRegistry::Body oxaScanBodyRegistry::getScanBodyForImplant(const oxaImplant& implant) {
  if (Body body = getDefaultCatalogueScanBody(implant)) return body;
  const std::list<Body> list = findScanBodies(implant);
  // The preference needs a choice: a single body is taken whatever its name. With several, the
  // first whose name starts with "St-" wins, and if there is none the front of the list does,
  // which is a maker body whenever one fits, since those are listed first.
  if (list.size() >= 2 && implant.getCompany().find("Straumann") != std::string::npos) {
    for (const Body& body : list) {
      if (body->getName().starts_with("St-")) return body;
    }
  }
  return list.empty() ? nullptr : list.front();
}

oxaScanBodyRegistry::Body oxaScanBodyRegistry::getScanBodyByName(
    const std::string& name, const std::string& abutmentOrderCode) {
  if (const auto scanbodies = m_scanbodies.lock()) {
    // The flag is false even with an abutment code, so this body is a different object from the
    // one that `appendCatalogueScanBodies` makes for the same record and abutment.
    if (Body body = catalogueBody(scanbodies->getByOrderCode(name, abutmentOrderCode),
                                  abutmentOrderCode, false))
      return body;
    // A body of the implant itself, which the abutment's own bodies leave out.
    if (!abutmentOrderCode.empty()) {
      if (Body body = catalogueBody(scanbodies->getByOrderCode(name, {}), {}, false)) return body;
    }
  }
  const auto found = m_makerBodies.find(name);
  return found == m_makerBodies.end() ? nullptr : found->second;
}

bool oxaScanBodyRegistry::setImplantScanBodyID(oxaImplant& implant, const std::string& name) {
  return implant.setScanBody(getScanBodyByName(name, implant.getOrderCodeAbutment()));
}

// What an implant asks the catalogue about its own article and series.

#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "casefile/texts/user_strings.h"
#include "catalogue/catalogue.h"
#include "catalogue/pol_meshes.h"
#include "implants/implant_facts.h"
#include "implants/sleeves/sleeve_definition.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

using catalogue::isSameSize;
using catalogue::toMicrometres;

db::IDatabase* database() { return ImplantEnvironment::current().database(); }

// Names must match exactly, case included; "hex" and "hexa" both give 6. Anything else, an empty
// string included, gives 0, so callers can tell an unknown connection from a known one.
int indexCountOf(const std::string& connection) {
  static const std::map<std::string, int> counts = {{"unary", 1}, {"binary", 2}, {"ternary", 3},
                                                    {"quads", 4}, {"penta", 5},  {"hex", 6},
                                                    {"hexa", 6},  {"septa", 7},  {"octa", 8}};
  const auto found = counts.find(connection);
  return found == counts.end() ? 0 : found->second;
}

std::string connectionMember(const oxaImplant& implant, const char* key) {
  const auto entry = implant.getCatalogueImplant();
  return entry ? readJsonStringMember(entry->getConnectionType(), key) : std::string();
}

/// The entry so many places from that of `size`, stopping at the ends; null if there is none of it.
template <class Entry>
const Entry* stepFrom(const std::vector<Entry>& entries, int Entry::*key, double size, int steps) {
  // Sizes are compared as whole micrometres, and a size that isn't listed gives null, not its
  // nearest neighbour. With entries 3300, 4100 and 4800, size 4.1 and steps 1 lead to index 2;
  // steps 5 lead to 6, which the clamp brings back to 2.
  const auto found = std::ranges::find(entries, toMicrometres(size), key);
  if (found == entries.end()) return nullptr;
  const std::ptrdiff_t index = found - entries.begin() + steps;
  return &entries[std::clamp<std::ptrdiff_t>(index, 0, std::ssize(entries) - 1)];
}

}  // namespace

std::string readJsonStringMember(const std::string& json, const char* key) {
  // Text that doesn't parse becomes an empty object, and a missing or non-string member an empty
  // string, so callers see "" and no error.
  const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
  return object.value(key).toString().toStdString();
}

std::string oxaImplant::getOrderCode() const {
  std::string code;
  // A code stored on the implant wins. An attribute that is present but empty counts as none, and
  // the database is asked.
  if (getStringAttribute(this, code, "orderCode") && !code.empty()) return code;
  return database() ? database()->getOrderCodeOfImplant(*this) : std::string();
}

std::shared_ptr<zarn::IImplant> oxaImplant::getCatalogueImplant() const {
  const Catalogue* catalogue = ImplantEnvironment::current().catalogue;
  // An entry once found is returned without another lookup. A failed lookup leaves the member
  // null, so the next call tries again.
  if (!m_catalogueImplant && catalogue) {
    m_catalogueImplant = catalogue->implants->getByOrderCode(getOrderCode(), getCompany());
  }
  return m_catalogueImplant;
}

int oxaImplant::getDefaultKitId() const {
  const auto entry = getCatalogueImplant();
  const auto kit = entry ? entry->getDefaultSurgicalKit() : nullptr;
  return kit ? static_cast<int>(kit->getId()) : oxaSurgicalKit::oxaDefaultKitNotGivenInDatabase;
}

std::unique_ptr<CFlatMesh> oxaImplant::loadCatalogueModelMesh() const {
  const auto entry = getCatalogueImplant();
  return entry ? readPolMeshFromModel(entry->getModel().get()) : nullptr;
}

bool oxaImplant::readConnectionGeometry(ON_3dVector& oralBuccal, int& count) const {
  // The count is set even if the direction can't be read, so a false result says nothing about it.
  count = indexCountOf(connectionMember(*this, "type"));
  return readDirection(connectionMember(*this, "oral_buccal"), oralBuccal);
}

bool oxaImplant::getInitialOralBuccal(ON_3dVector& oralBuccal) const {
  int count = 0;
  // The connection's general direction is read only when the entry has no usable initial one; the
  // count that comes with it is dropped.
  return readDirection(connectionMember(*this, "initial_oral_buccal"), oralBuccal) ||
         readConnectionGeometry(oralBuccal, count);
}

std::vector<std::string> oxaImplant::getAbutmentsOfImplant() const {
  if (!database()) return {};
  return database()->getAbutmentsOfImplant(getCompany(), getOrderCode(), getSurgicalKitEnum());
}

std::vector<AbutmentAddOn> oxaImplant::getAbutmentAddOns() const {
  const bool isTandel = CatalogueText(getCompany()).is("Pif") &&
                        getSurgicalKitEnum() == oxaSurgicalKit::Travex_Tandel;
  if (isTandel || !database()) return {};
  return database()->getAbutmentAddOns(QString::fromStdString(getOrderCodeAbutment()));
}

const SizeTable& oxaImplant::sizeTable() const {
  static const SizeTable none;
  if (quadrant > 10 || !database()) return none;
  if (!m_sizeTable) {
    std::string series = getSeries();
    if (CatalogueText(getCompany()).is("Vortal")) {
      series =
          database()->getSeriesOfOrderCode(QString::fromStdString(getOrderCode())).toStdString();
    }
    // The table is created before the database fills it, so an empty result is kept too and isn't
    // queried again until loadSizeTable() resets it.
    database()->getImplantsOfSeries(getCompany(), series, getSurfaceType(), m_sizeTable.emplace());
  }
  return *m_sizeTable;
}

void oxaImplant::loadSizeTable() {
  m_sizeTable.reset();
  const bool isImported = !attributeText(this, "Wendelholm3d_OrderCode").isEmpty();
  // The size table comes last because reading it may query the database; the cheaper conditions
  // rule out most of that work first.
  if (isImported && quadrant <= 10 && database() && getSurfaceType().empty() &&
      !getOrderCode().empty() && sizeTable().diameters.empty()) {
    database()->fillImplantFromCatalogue(*this, true, false);
  }
}

double oxaImplant::getDiameterStep(int steps) const {
  const auto* next = stepFrom(sizeTable().diameters, &CDiamList::diameter, getDiameter(), steps);
  // The table holds micrometres and the implant millimetres: from 4.1 to an entry of 4800 the step
  // is 4.8 - 4.1 = 0.7. An unlisted diameter gives 0, as does a step past either end.
  return next ? next->diameter / 1000.0 - getDiameter() : 0;
}

double oxaImplant::getLengthStep(int steps) const {
  // Lengths are listed per diameter, so zero steps first pick the implant's own diameter entry.
  const auto* own = stepFrom(sizeTable().diameters, &CDiamList::diameter, getDiameter(), 0);
  const auto* next = own ? stepFrom(own->lengths, &CLenList::length, getLength(), steps) : nullptr;
  return next ? next->length / 1000.0 - getLength() : 0;
}

bool oxaImplant::canStepDiameter(double& diameter, int steps) const {
  diameter = getDiameter() + getDiameterStep(steps);
  const int kit = getSurgicalKitEnum();
  // These limits only block growing: with the first kit a step up to 4.2 is refused, while a step
  // down to 4.2 passes. The diameter argument receives the new value even when the answer is
  // false.
  const bool outgrowsKit =
      (kit == oxaSurgicalKit::Pif_narrow_sleeve && isSameSize(diameter, 4.2)) ||
      (kit == oxaSurgicalKit::Travex_Lumo && isSameSize(diameter, 6));
  return !isSameSize(diameter, getDiameter()) && !(steps > 0 && outgrowsKit);
}

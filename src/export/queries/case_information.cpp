/*
 * Writes what a case holds as JSON, either for all its numbered versions or as a summary of the
 * current one. getCaseInformation selects one version after another through the model's
 * currentVersion, and describeCurrentVersion describes whichever is selected. getPlanningSummary
 * leaves the selection alone. Both take tooth numbers from toothOf, so they follow the notation
 * stored in the case. The JSON type keeps members in the order of insertion, so the order of the
 * statements is the order in the output.
 */
#include "export/queries/case_information.h"

#include <vtkPolyData.h>

#include <QScopedValueRollback>
#include <set>

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "catalogue/catalogue.h"
#include "export/queries/placement_text.h"
#include "export/queries/query_json.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "implants/kits/required_sleeves.h"
#include "implants/part_names.h"
#include "support/dental/surgical_kits.h"

namespace {

using std::to_string;

bool usesAmericanNotation(const oxaDocument& model) {
  // The start value stands for FDI, which therefore holds whenever the lookup leaves the variable
  // untouched.
  int scheme = 0;
  model.getIntAttribute(scheme, "DentalNotationScheme");
  return scheme == 2;
}

std::string toothOf(const oxaImplant& implant, const oxaDocument& model) {
  return to_string(usesAmericanNotation(model) ? implant.getUniversalToothNumber()
                                               : implant.getFdiNumber());
}

// Leaves the key out instead of writing an empty text.
void addUnlessEmpty(QueryJson& object, const char* key, const std::string& text) {
  if (!text.empty()) object[key] = text;
}

// The three values go into the pattern through one call of arg, which replaces all places in one
// pass; a "%1" inside a kit's name would stay as it is. Without a catalogue the kit reads "NoKit".
std::string describeImplant(const oxaImplant& implant, const Catalogue* catalogue) {
  const QString kit =
      catalogue ? getSurgicalKitName(*catalogue->surgicalKits, implant.getSurgicalKitEnum())
                : "NoKit";
  return implant.getCompany() + ", " + implant.getSeries() + " L=" + implant.getLengthText() +
         ", d= " + implant.getDiameterText() +
         QString(", LS=%1, DS=%2, , Kit=%3")
             .arg(formatNumber(settledSleeveLength(implant)), formatNumber(implant.getDistSleeve()),
                  kit)
             .toStdString() +
         ", OCAbutment:" + implant.getOrderCodeAbutment() +
         ", OCAbutmentAddOn:" + implant.getOrderCodeAbutmentAddOn();
}

// A surface without a mesh, or with one that has no polygons, is described by its position alone.
std::string describeSurface(const oxaPolyData& surface) {
  const vtkIdType polygons = surface.getMesh() ? surface.getMesh()->GetNumberOfPolys() : 0;
  return (polygons > 0 ? "#num Poly:" + to_string(polygons) + ", " : "") +
         "position: " + placementText(&surface);
}

// Describes the version that currentVersion points to, so the caller must have selected it before.
QueryJson describeCurrentVersion(const oxaDocument& model, const Catalogue* catalogue) {
  QueryJson version = {{"version", to_string(model.currentVersion)}};
  for (const auto& [member, key] : {std::pair("versionDescription", "comment"),
                                    {"versionCreator", "creatorUserName"},
                                    {"versionLastSaveDate", "lastSaveDate"}}) {
    addUnlessEmpty(version, member,
                   attributeText(model.peekCurrentVersionLayer(), key).toStdString());
  }

  // Every surface is listed, and a key may stand once in an object: the parts of implants are
  // named by their tooth, and any other name that comes again by its count.
  auto& members = version.get_ref<QueryJson::object_t&>();
  std::set<std::string> taken;
  for (const oxaPolyData* surface : model.getPolyDataList(Scope::CurrentVersion)) {
    const std::string own = exportNameOf(model, *surface).toStdString();
    std::string key = own;
    // The first surface keeps its plain name and later ones count from 2: three named "Jaw" become
    // "Jaw", "Jaw 2" and "Jaw 3". Testing the object too keeps surfaces off the members already
    // written, so one named "version" becomes "version 2".
    for (int n = 2; version.contains(key) || !taken.insert(key).second; ++n) {
      key = own + ' ' + to_string(n);
    }
    // Appends at the end without searching for the key, so the loop above must have found a free
    // one first.
    members.emplace_back(key, describeSurface(*surface));
  }
  QueryJson implants = QueryJson::array();
  for (const oxaImplant* implant : getImplants(model, Scope::CurrentVersion)) {
    implants.push_back({{"toothPos", toothOf(*implant, model)},
                        {"implantDescription", describeImplant(*implant, catalogue)},
                        {"implantPosition", placementText(&implant->mesh)}});
  }
  // Fixation pins are included in this number, whereas getPlanningSummary counts them apart.
  members.emplace_back("numImplants", to_string(implants.size()));
  members.emplace_back("implants", std::move(implants));
  return version;
}

}  // namespace

std::string getCaseInformation(oxaDocument& model, const Catalogue* catalogue) {
  // "versions" and "parameters" are created here so that they have their place in the order and
  // appear even when empty.
  QueryJson information = {{"Command", "getCaseInformation"},
                           {"caseID", to_string(model.getCaseId())},
                           {"numVersions", to_string(model.versionCount() - 1)},
                           {"activeVersion", to_string(model.currentLayerIndex())},
                           {"versions", QueryJson::array()},
                           {"parameters", QueryJson::object()}};
  // Index 0 is not described, in line with numVersions: a versionCount of 3 gives numVersions "2"
  // and the versions 1 and 2.
  for (int index = 1; index < model.versionCount(); ++index) {
    // Not `setCurrentVersion`, which would make now the save date.
    const QScopedValueRollback visit(model.currentVersion, index);
    information["versions"].push_back(describeCurrentVersion(model, catalogue));
  }
  return jsonText(information);
}

std::string getPlanningSummary(const oxaDocument& model) {
  QueryJson implants = QueryJson::array();
  std::size_t pins = 0;
  for (const oxaImplant* implant : getImplants(model, Scope::CurrentVersion)) {
    QueryJson entry = {{"Position", toothOf(*implant, model)},
                       {"OrderCode", implant->getOrderCode()},
                       {"Name", implant->getSeries()},
                       {"Length", implant->getLengthText()},
                       {"Diam", implant->getDiameterText()}};
    addUnlessEmpty(entry, "Abutment", implant->getOrderCodeAbutment());
    addUnlessEmpty(entry, "AbutmentAddOn", implant->getOrderCodeAbutmentAddOn());
    implants.push_back(std::move(entry));
    // Adds 1 for a pin or mini implant. Its entry stays in the list, and only the totals tell the
    // two kinds apart: six entries with two pins give numImplants "4" and numFixPins "2".
    pins += implant->isFixationPinOrMini();
  }

  QueryJson summary = {{"caseID", to_string(model.getCaseId())},
                       {"stentFromVersion", '#' + to_string(model.currentLayerIndex())},
                       {"numImplants", to_string(implants.size() - pins)}};
  // Added at this point so that it follows numImplants; without pins the member is left out.
  if (pins > 0) summary["numFixPins"] = to_string(pins);
  summary["dentalNotation"] = usesAmericanNotation(model) ? "American" : "FDI";
  summary["implants"] = std::move(implants);
  return jsonText(summary);
}

/*
 * Reduces the implants and surfaces of each version to short texts and compares two cases by
 * comparing these texts. fingerprintsOf collects the texts of one version, differingKeys finds the
 * keys whose texts disagree or that only one case has, and compareCommonVersions does this for the
 * versions that both cases hold. The two public functions share that result and differ only in how
 * they word it as JSON. To read a version, the model's currentVersion is moved for a moment, so a
 * model must not be used elsewhere meanwhile.
 */
#include "export/queries/case_comparison.h"

#include <QScopedValueRollback>
#include <map>

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "export/queries/placement_text.h"
#include "export/queries/query_json.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "implants/kits/required_sleeves.h"
#include "support/dental/object_names.h"

namespace {

using std::to_string;

/// The texts by which the objects of a version are compared.
struct Fingerprints {
  // By FDI tooth number, one entry a tooth, so the size of this map is the number of occupied
  // teeth.
  std::map<int, std::string> implants;
  /// By name, and then by place among those of that name.
  std::map<std::pair<std::string, int>, std::string> surfaces;
};

struct Difference {
  // The values index the kVerdicts tables of reportOf and pairsOf. A change of order here needs
  // the same change in both tables.
  enum Kind { MissingInA, MissingInB, Different };

  Kind kind;
  bool isImplant;
  /// The tooth of an implant, the name of a surface.
  std::string name;
};

struct VersionComparison {
  int version;
  std::size_t implantsInA, implantsInB;
  std::vector<Difference> differences = {};
};

// Joins all that counts for an implant into one text, so a change in a single part makes the
// implant differ, without telling which part it was. Lengths enter as formatNumber writes them and
// not as raw doubles.
std::string implantFingerprint(const oxaImplant& implant) {
  std::string text = implant.getOrderCode();
  for (const std::string& part :
       {placementCrcText(&implant.mesh), formatNumber(settledSleeveLength(implant)).toStdString(),
        formatNumber(implant.getDistSleeve()).toStdString(),
        to_string(implant.getSurgicalKitEnum()), implant.getOrderCodeAbutment(),
        implant.getOrderCodeAbutmentAddOn()}) {
    text += ", " + part;
  }
  return text;
}

Fingerprints fingerprintsOf(oxaDocument& model, int version) {
  // Scope::CurrentVersion below follows currentVersion. The rollback puts the old value back on
  // leaving, by an exception too, which is why the model cannot be const here.
  const QScopedValueRollback visit(model.currentVersion, version);
  Fingerprints prints;
  for (const oxaImplant* implant : getImplants(model, Scope::CurrentVersion)) {
    prints.implants.emplace(implant->getFdiNumber(), implantFingerprint(*implant));
  }
  std::map<std::string, int> namesakes;
  for (const oxaPolyData* surface : model.getPolyDataList(Scope::CurrentVersion)) {
    const std::string name = getObjectUserDataName(surface);
    // The counter starts at 0 for a new name, so two surfaces named "X" get the keys {"X", 0} and
    // {"X", 1}. Namesakes are thus paired by their order in the list: if two with different
    // placements change places, both count as different.
    prints.surfaces[{name, namesakes[name]++}] = placementCrcText(surface);
  }
  return prints;
}

// The first pass finds what b lacks, the second what a lacks and what differs; equal entries are
// left out. With a = {11: p, 12: q} and b = {12: r, 13: s} the result is 11 MissingInB, 12
// Different, 13 MissingInA. Being a map, it lists differences in the order of the keys and not of
// the objects in the case.
template <class Key>
std::map<Key, Difference::Kind> differingKeys(const std::map<Key, std::string>& a,
                                              const std::map<Key, std::string>& b) {
  std::map<Key, Difference::Kind> keys;
  for (const auto& [key, print] : a) {
    if (!b.contains(key)) keys[key] = Difference::MissingInB;
  }
  for (const auto& [key, print] : b) {
    if (!a.contains(key)) {
      keys[key] = Difference::MissingInA;
    } else if (a.at(key) != print) {
      keys[key] = Difference::Different;
    }
  }
  return keys;
}

std::vector<VersionComparison> compareCommonVersions(oxaDocument& a, oxaDocument& b) {
  std::vector<VersionComparison> versions;
  // Index 0 is passed over, as it is in the version counts that the reports give. Counts of 4 and
  // 3 compare versions 1 and 2.
  for (int version = 1; version < std::min(a.versionCount(), b.versionCount()); ++version) {
    const Fingerprints ofA = fingerprintsOf(a, version), ofB = fingerprintsOf(b, version);
    VersionComparison comparison{version, ofA.implants.size(), ofB.implants.size()};
    for (const auto& [tooth, kind] : differingKeys(ofA.implants, ofB.implants)) {
      comparison.differences.push_back({kind, true, to_string(tooth)});
    }
    for (const auto& [surface, kind] : differingKeys(ofA.surfaces, ofB.surfaces)) {
      // Only the name goes on, without the place among namesakes, so the same name can stand in
      // several differences of one version.
      comparison.differences.push_back({kind, false, surface.first});
    }
    versions.push_back(std::move(comparison));
  }
  return versions;
}

QueryJson reportOf(const VersionComparison& comparison) {
  constexpr const char* kVerdicts[] = {" missing in A!", " missing in B!",
                                       " are different in A/B!"};
  QueryJson report = {{"version", to_string(comparison.version) + " compare results"}};
  if (comparison.implantsInA != comparison.implantsInB) {
    report["numImplants differ"] = "A:#implants:" + to_string(comparison.implantsInA) +
                                   " B:#implants:" + to_string(comparison.implantsInB) + '\n';
  }
  for (const auto& [kind, isImplant, name] : comparison.differences) {
    const std::string text = (isImplant ? "implant at " : "polydata ") + name + kVerdicts[kind];
    // The first push_back turns the absent member into an array, so a version without differences
    // has no such key. Surfaces are listed here along with implants.
    report["implant differences"].push_back(QueryJson{{"Difference:", text}});
  }
  return report;
}

// The key "diff" gives an object with the members "a_diff" and "b_diff".
QueryJson pairOf(const std::string& key, const QueryJson& inA, const QueryJson& inB) {
  return {{"a_" + key, inA}, {"b_" + key, inB}};
}

QueryJson pairsOf(const VersionComparison& comparison) {
  // Each pair holds the words for A and then for B: what is MissingInA reads "not present" on A's
  // side and "present" on B's.
  constexpr std::pair<const char*, const char*> kVerdicts[] = {
      {" not present", " present"}, {" present", " not present"}, {" different", " different"}};
  QueryJson pairs = QueryJson::array();
  if (comparison.implantsInA != comparison.implantsInB) {
    pairs.push_back(pairOf("numipl", "#Implants " + to_string(comparison.implantsInA),
                           "#Implants " + to_string(comparison.implantsInB)));
  }
  for (const auto& [kind, isImplant, name] : comparison.differences) {
    const std::string label = isImplant ? "Implant at " + name : getObjectDescription(name);
    pairs.push_back(pairOf("diff", label + kVerdicts[kind].first, label + kVerdicts[kind].second));
  }
  return pairs;
}

}  // namespace

std::string getCaseCompare(oxaDocument& a, oxaDocument& b) {
  QueryJson report = {{"Command", "getCaseCompare"}};
  if (a.getCaseId() != b.getCaseId()) {
    report["caseIDs are different, comparison terminated!"] =
        to_string(a.getCaseId()) + ", " + to_string(b.getCaseId()) + '\n';
    // Nothing about versions has been added yet, so the answer holds just the command and the two
    // ids.
    return jsonText(report);
  }

  const int inA = a.versionCount() - 1, inB = b.versionCount() - 1;
  if (inA != inB) {
    report["#numVersions are different! "] =
        "A:#versions: " + to_string(inA) + ", B#versions: " + to_string(inB) + '\n';
  }
  report["activeVersions"] = "A:active: " + to_string(a.currentLayerIndex()) +
                             " B:active: " + to_string(b.currentLayerIndex());

  QueryJson versions = QueryJson::array();
  for (const VersionComparison& version : compareCommonVersions(a, b)) {
    versions.push_back(reportOf(version));
  }
  // Versions that one case alone has. With 2 in A and 4 in B, versions 3 and 4 are reported as not
  // present in A; with equal counts the loop does not run.
  for (int version = std::min(inA, inB) + 1; version <= std::max(inA, inB); ++version) {
    const std::string text = to_string(version) + " not present in " + (inA < inB ? "A " : "B ");
    versions.push_back(QueryJson{{"version not present", text}});
  }
  report["version Differences"] = std::move(versions);
  return jsonText(report);
}

// Unlike getCaseCompare, this goes on after different case ids and lists them as one more
// difference. "diff" comes into being with the first entry, so cases without a difference give an
// answer without that member.
std::string getCaseComparePair(oxaDocument& a, oxaDocument& b) {
  QueryJson report = {{"Command", "getCaseCompare"}};
  if (a.getCaseId() != b.getCaseId()) {
    report["diff"].push_back(pairOf("caseid", a.getCaseId(), b.getCaseId()));
  }
  if (a.versionCount() != b.versionCount()) {
    report["diff"].push_back(pairOf("numver", "#Versions " + to_string(a.versionCount() - 1),
                                    "#Versions " + to_string(b.versionCount() - 1)));
  }
  for (const VersionComparison& version : compareCommonVersions(a, b)) {
    // No differing implant count is lost by this: when the counts differ, at least one tooth is
    // missing on one side and stands in the differences.
    if (version.differences.empty()) continue;
    report["diff"].push_back(
        {{"version_id", to_string(version.version)}, {"difflist", pairsOf(version)}});
  }
  return jsonText(report);
}

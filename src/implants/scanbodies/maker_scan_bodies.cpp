/*
 * Decides which scan body fits an implant and where it stands, with the rules of each maker in a
 * class of its own. Selection mostly derives a name from the implant's company, series, diameter
 * or abutment code and compares it with the body's own name. Placement starts from the implant's
 * placement and, as the maker's rule asks, seats the body on the abutment, lifts it along the
 * implant or turns it towards the cheek. The factory at the end creates the bodies, and the names
 * it gives them are the ones the rules branch on, so renaming a body changes its selection and can
 * change its placement.
 */
#include "implants/scanbodies/maker_scan_bodies.h"

#include <map>

#include "casefile/meshes/mesh_conversions.h"
#include "implants/catalogue_text.h"
#include "implants/implant_environment.h"
#include "implants/scanbodies/buccal_alignment.h"
#include "implants/scanbodies/maker_rules.h"
#include "implants/scanbodies/scan_body_seat.h"
#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/search/meshes_along_axis.h"

using namespace maker_rules;

namespace {

/// What a measured seat that is smaller than this would move is not moved.
constexpr double kNoMove = 0.001;

/// The name that Straumann's rule gives an implant, or empty.
std::string straumannName(const oxaImplant& implant) {
  const std::string series = implant.getSeries();
  // Outside "Bone Level", a wide neck is tested before the diameter, so " WN" gives St-WN at any
  // size; inside it, " WN" is not looked at. A diameter of 4.1 thus gives St-RC for a "Bone Level"
  // series and St-RN for another one without " WN". The empty result equals no registered name and
  // so selects nothing.
  if (!contains(series, "Bone Level")) {
    if (contains(series, " WN")) return "St-WN";
    return diameterIs(implant, {3.3, 4.1, 4.8}) ? "St-RN" : "";
  }
  if (diameterIs(implant, {3.3})) return "St-NC";
  return diameterIs(implant, {4.1, 4.8}) ? "St-RC" : "";
}

// Codes with "031." or "042." anywhere in them are refused even when the company matches. The St,
// Md and Be bodies all begin their selection with this test, so a change here reaches all three.
bool isStraumannImplant(const oxaImplant& implant) {
  const std::string code = implant.getOrderCode();
  return !contains(code, "031.") && !contains(code, "042.") &&
         contains(implant.getCompany(), "Straumann");
}

// Turns a body's name into its mesh name by dropping three characters: "St-RC" gives "RC" and
// "Md-N1410" gives "N1410". The size test keeps names of three characters or fewer from reaching
// substr.
std::string withoutPrefix(const std::string& name) { return name.size() > 3 ? name.substr(3) : ""; }

/// How far B&B's multi-unit bodies are lifted above 4 mm, by abutment family and the tenth
/// character of its code.
double multiUnitLift(const std::string& abutment) {
  static const std::map<std::string, std::map<char, double>, std::less<>> byFamily{
      {"INN-17", {{'2', 0.25}, {'3', -0.35}, {'4', 0.5}}},
      {"INN-30", {{'1', -2.35}, {'2', -2.35}, {'3', -2.35}, {'4', -2.08}}},
      {"INN-47", {{'1', -3.1}, {'2', -2}, {'3', -1}}}};
  // The length must be known before the tenth character, index 9, is read below. A short code, an
  // unlisted family and an unlisted character all give 0, which leaves the caller's 4 mm as they
  // are.
  if (abutment.size() < 10) return 0;
  const auto family = byFamily.find(abutment.substr(0, 6));
  if (family == byFamily.end()) return 0;
  const auto lift = family->second.find(abutment[9]);
  return lift == family->second.end() ? 0 : lift->second;
}

}  // namespace

// The classes below pass their name both as the body's name and as the source of the mesh name.
// They pass copies, because moving it into one argument could empty it before the other is read;
// only here, where each string has one use left, is it moved.
MakerScanBody::MakerScanBody(std::string name, std::string folder, std::string meshName)
    : oxaScanBody(std::move(name)), m_folder(std::move(folder)), m_meshName(std::move(meshName)) {}

// Reads the height from the model's own coordinates: VTK orders bounds as x, y and z pairs, so
// index 5 is the largest z. The empty model is caught first because its bounds describe no
// geometry. Without a usable model the placement comes back unchanged, so the body stays at the
// implant's origin.
ON_Xform MakerScanBody::onPlatform(const oxaImplant& implant, const ON_Xform& placement) {
  vtkPolyData* model = implant.mesh.getMesh();
  if (!model || model->GetNumberOfPoints() == 0) return placement;
  const double top = model->GetBounds()[5];
  return std::abs(top) > 0 ? lifted(placement, top) : placement;
}

ON_Xform MakerScanBody::seated(const oxaImplant& implant, const ON_Xform& placement,
                               bool correct) const {
  // The seat is multiplied on the right, so it acts on the body first and the implant's placement
  // then carries the result into the jaw. Swapping the factors would apply the seat in world axes
  // instead.
  return placement * matchOrderCodePatterns(getMesh(), implant, correct);
}

// --- Osstem ---

OsScanBody::OsScanBody(std::string name) : MakerScanBody(name, "Os/ScanBodys", name) {}

bool OsScanBody::selectForImplant(const oxaImplant& implant) const {
  if (implant.getCompany() != "Osstem") return false;
  const std::string series = implant.getSeries();
  logfile::diagnostics() << "scan body series " << series << '\n';
  // One series accepts three bodies, so several can fit the same implant: the names ending in M
  // for "TSIII Mini", those ending in R for both Regular series.
  if (contains(series, "TSIII Mini"))
    return isOneOf(getName(), {"TS_Scanabutment_M", "TSPTB431M", "TSPTB432M"});
  if (contains(series, "TSIII Regular") || contains(series, "TSIV Regular"))
    return isOneOf(getName(), {"TS_Scanabutment_R", "TSPTB431R", "TSPTB432R"});
  return false;
}

ON_Xform OsScanBody::computePlacement(const oxaImplant& implant) const {
  // This list must hold the same names as the registration at the end. A registered body left out
  // of it would be turned from the other reference, (0, -1, 0), and without the explicit 60° step.
  const bool registered = isOneOf(getName(), {"TS_Scanabutment_M", "TS_Scanabutment_R", "TSPTB431M",
                                              "TSPTB432M", "TSPTB431R", "TSPTB432R"});
  // The reference of the registered ones is (0, 1, 0) turned by 30°.
  const ON_Xform turned =
      registered ? alignToBuccal(implant, implant.getPlacement(),
                                 ON_3dVector(-0.5, 0.8660254037844387, 0), kSixtyDegrees)
                 : alignToBuccal(implant, implant.getPlacement(), ON_3dVector(0, -1, 0));
  return onPlatform(implant, turned);
}

// --- B&B ---

BBScanBody::BBScanBody(std::string name) : MakerScanBody(name, "BB/ScanBodys", name) {}

bool BBScanBody::selectForImplant(const oxaImplant& implant) const {
  if (!startsWith(implant.getCompany(), "B&B")) return false;
  const std::string abutment = implant.getOrderCodeAbutment();
  // The abutment is tested before the series, and each match returns at once. An implant with a
  // flat or multi-unit abutment is therefore never offered a body by its series, even if the
  // series is listed below.
  if (startsWith(abutment, "INN-00669") || startsWith(abutment, "SL-00669"))
    return getName() == "SCAN-FLAT";
  if (startsWith(abutment, "INN-17") || startsWith(abutment, "INN-30") ||
      startsWith(abutment, "INN-47"))
    return isOneOf(getName(), {"SCAN-MUA", "SCAN-MUA-V1"});
  const std::string series = implant.getSeries();
  if (startsWith(series, "WIDE") || startsWith(series, "EV") || startsWith(series, "3P"))
    return getName() == "INN-SCAN-3-NR";
  return startsWith(series, "SLIM") && getName() == "SL-SCAN-2-NR";
}

ON_Xform BBScanBody::computePlacement(const oxaImplant& implant) const {
  const ON_Xform placement = implant.getPlacement();
  const std::string abutment = implant.getOrderCodeAbutment();
  const ON_3dVector reference(0, -1, 0);
  if (getName() == "SCAN-FLAT") {
    // The height follows the code's ending: "INN-00669-3" lifts by 3, "INN-00669-4" by 4, and any
    // other code by 2.
    double h = 2;
    if (contains(abutment, "-00669-3")) h = 3;
    if (contains(abutment, "-00669-4")) h = 4;
    return alignToBuccal(implant, lifted(placement, h), reference);
  }
  if (!isOneOf(getName(), {"SCAN-MUA", "SCAN-MUA-V1"}))
    return alignToBuccal(implant, placement, reference);

  // For INN-17 with '4' as tenth character this is 4 + 0.5 = 4.5; for INN-47 with '1' it is 4 -
  // 3.1 = 0.9.
  const double h = 4 + multiUnitLift(abutment);
  const bool onAbutment = startsWith(abutment, "INN-17") || startsWith(abutment, "INN-30");
  // A multi-unit body on an implant with none of the three abutment families stays at the plain
  // placement, neither lifted nor turned.
  if (!onAbutment && !startsWith(abutment, "INN-47")) return placement;
  // INN-17 and INN-30 are lifted from the abutment's seat, INN-47 from the implant's own
  // placement. None of them gets a turn towards the cheek here.
  const ON_Xform base = onAbutment ? seated(implant, placement, false) : placement;
  return h != 0 ? lifted(base, h) : base;
}

// --- Straumann ---

StScanBody::StScanBody(std::string name)
    : MakerScanBody(name, "/St/ScanBodys", withoutPrefix(name)) {}

bool StScanBody::selectForImplant(const oxaImplant& implant) const {
  return isStraumannImplant(implant) && getName() == straumannName(implant);
}

// The turn comes first and its result is handed to onPlatform, which falls back to exactly that
// turned placement when the implant has no model.
ON_Xform StScanBody::computePlacement(const oxaImplant& implant) const {
  return onPlatform(
      implant, alignToBuccal(implant, implant.getPlacement(), ON_3dVector(0, -1, 0), kRightAngle));
}

MdScanBody::MdScanBody(std::string name) : MakerScanBody(name, "ABUTMENTS", withoutPrefix(name)) {}

bool MdScanBody::selectForImplant(const oxaImplant& implant) const {
  if (!isStraumannImplant(implant)) return false;
  const std::string series = implant.getSeries();
  const bool wideNeck = contains(series, " WN");
  std::string name;
  // Here the diameter is tested before the wide neck, the reverse of straumannName: 3.3 gives
  // Md-N1430 even with " WN". The last branch still gives a wide neck of an unlisted diameter
  // Md-N1420. In a "Bone Level" series only the diameter counts.
  if (!contains(series, "Bone Level")) {
    if (diameterIs(implant, {3.3})) {
      name = "Md-N1430";
    } else if (diameterIs(implant, {4.1, 4.8})) {
      name = wideNeck ? "Md-N1420" : "Md-N1410";
    } else if (wideNeck) {
      name = "Md-N1420";
    }
  } else if (diameterIs(implant, {3.3})) {
    name = "Md-L1400";
  } else if (diameterIs(implant, {4.1, 4.8})) {
    name = "Md-L1410";
  }
  return !name.empty() && getName() == name;
}

ON_Xform MdScanBody::computePlacement(const oxaImplant& implant) const {
  const ON_Xform placement = implant.getPlacement();
  // Without arch directions the body is not lifted to the platform either, unlike StScanBody,
  // which calls onPlatform in every case.
  if (!implant.getArchDirections()) return placement;
  const ON_Xform turned = alignToBuccal(implant, placement, ON_3dVector(-1, 0, 0), kRightAngle);
  // "Bone Level" implants keep the height of their placement; the others are raised to the top of
  // the model.
  return contains(implant.getSeries(), "Bone Level") ? turned : onPlatform(implant, turned);
}

BeScanBody::BeScanBody(std::string name, int seedFacet)
    : MakerScanBody(name, "ABUTMENTS", name), m_seedFacet(seedFacet) {}

// straumannName gives only names that begin with "St-" or an empty one, so a body registered under
// another name is not chosen by this rule and has to be asked for by name.
bool BeScanBody::selectForImplant(const oxaImplant& implant) const {
  return isStraumannImplant(implant) && getName() == straumannName(implant);
}

// Finds the height first and the turn afterwards. The rotation is multiplied on the right, so it
// spins the body about its own z axis and leaves the height just found untouched.
ON_Xform BeScanBody::computePlacement(const oxaImplant& implant) const {
  const ON_Xform placement = implant.getPlacement();
  if (!implant.getArchDirections()) return placement;
  const std::string code = implant.getOrderCode();
  ON_Xform result = placement;
  // Implants of diameter 3.75, within 0.01, skip the measurement and keep the height of their
  // placement. The same happens when the implant has no mesh to measure against.
  if (std::abs(implant.getDiameter() - 3.75) >= 0.01) {
    const auto model =
        implant.mesh.getMesh() ? polyDataToFlatMesh(implant.mesh.getMesh()) : nullptr;
    if (model) {
      // The measure is the body's gap above the implant, so the body goes down by it.
      const double gap = isOneOf(code, {"57966", "57967", "57968", "57969", "57970"})
                             ? -0.2
                             : compareMeshesAlongAxis(getMesh(), model.get(), m_seedFacet, 5);
      logfile::diagnostics() << "movement of dZ = " << gap << " required\n";
      if (std::abs(gap) > kNoMove) result = lifted(result, -gap);
    }
  }
  // For these six codes the reference direction is 30° off the x axis. The same angle is added
  // again to the snapped turn below, so both uses must stay in step.
  const double g = isOneOf(code, {"57601", "57602", "57603", "57604", "57605", "57606"})
                       ? std::numbers::pi / 6
                       : 0.0;
  const auto angle = angleToBuccal(implant, placement, ON_3dVector(std::cos(g), std::sin(g), 0));
  // With no angle to the cheek the body keeps its lift but gets no turn, not even the 30° of the
  // six codes.
  if (!angle) return result;
  // Rounds to the nearest 60° step, with floor so that negative angles round the same way: 40°
  // gives floor(0.67 + 0.5) = 1 step, or 60°, and -40° gives -60°. For the six codes 40° then ends
  // at 60° + 30° = 90°.
  const double turn = std::floor(*angle / kSixtyDegrees + 0.5) * kSixtyDegrees + g;
  const ON_Xform rotation = ON_Xform::Rotation(turn, ON_3dVector(0, 0, 1));
  return rotation == ON_Xform::Identity() ? result : result * rotation;
}

// --- Yot ---

YotScanBody::YotScanBody(std::string name) : MakerScanBody(name, "", name) {}

std::string YotScanBody::chooseScanBodyName(const oxaImplant& implant) const {
  // The abutment decides before the diameter, so a code with "482716" gives YOT-PEL at any size.
  // An unlisted diameter gives an empty name, which fits no body.
  if (containsAny(implant.getOrderCodeAbutment(), {"482715", "482716", "482717"})) return "YOT-PEL";
  if (diameterIs(implant, {3.4, 4.0, 3.7, 4.2})) return "YOT-27";
  if (diameterIs(implant, {4.5, 5.0, 4.7, 5.2})) return "YOT-58";
  return {};
}

bool YotScanBody::selectForImplant(const oxaImplant& implant) const {
  return CatalogueText(implant.getCompany()).startsWith("YOT") &&
         getName() == chooseScanBodyName(implant);
}

ON_Xform YotScanBody::computePlacement(const oxaImplant& implant) const {
  const ON_Xform placement = implant.getPlacement();
  // On an abutment the seat alone fixes the position, without a turn towards the cheek; a body
  // under another name is turned but not seated.
  if (getName() == "YOT-PEL") return seated(implant, placement, false);
  return alignToBuccal(implant, placement, ON_3dVector(1, 0, 0));
}

// --- Thommen ---

ThScanBody::ThScanBody(std::string name, int seedFacet)
    : MakerScanBody(name, "CAD", name), m_seedFacet(seedFacet) {}

bool ThScanBody::selectForImplant(const oxaImplant& implant) const {
  if (!contains(implant.getCompany(), "Thommen")) return false;
  static const std::pair<const char*, double> kBySuffix[] = {
      {"-770", 3.5}, {"-771", 4.0}, {"-772", 4.5}, {"-773", 5.0}, {"-774", 6.0}};
  // The body's own name says which diameter it is for: one with "-772" fits 4.5 only. A name with
  // none of the suffixes fits nothing.
  for (const auto& [suffix, diameter] : kBySuffix) {
    if (contains(getName(), suffix)) return diameterIs(implant, {diameter});
  }
  return false;
}

ON_Xform ThScanBody::computePlacement(const oxaImplant& implant) const {
  ON_Xform result = implant.getPlacement();
  // A negative seed facet switches the measurement off. Then, or when the catalogue model cannot
  // be loaded, the body is still turned but keeps the height of the placement.
  if (m_seedFacet >= 0) {
    getPolyData();
    if (const auto model = implant.loadCatalogueModelMesh()) {
      // The measure is the body's gap above the implant's model, so the body goes down by it.
      const double gap = compareMeshesAlongAxis(getMesh(), model.get(), m_seedFacet, 5);
      // A gap of 0.3 lowers the body by 0.3, and one of -0.3 raises it by as much. The turn comes
      // after this, so it starts from the corrected height.
      if (std::abs(gap) > kNoMove) result = lifted(result, -gap);
    }
  }
  return alignToBuccal(implant, result, ON_3dVector(1, 0, 0), kSixtyDegrees);
}

// --- Nobel and BIOMET 3i ---

NoScanBody::NoScanBody(std::string name) : MakerScanBody(name, "ABUTMENTS", name) {}

std::string NoScanBody::chooseScanBodyName(const oxaImplant& implant) const {
  const std::string series = implant.getSeries();
  // The numbers in these names do not rise with the diameter: 3.0 gives F1420, 3.5 gives F1400,
  // and 4.3 and 5.0 share F1410. A series matched here returns even without a fitting diameter, so
  // it never reaches the E names below.
  if (containsAny(series, {"NobelReplace Conical Connection", "NobelActive"})) {
    if (diameterIs(implant, {3.0})) return "F1420";
    if (diameterIs(implant, {3.5})) return "F1400";
    return diameterIs(implant, {4.3, 5.0}) ? "F1410" : "";
  }
  if (contains(series, "NobelReplace Tapered")) {
    static const std::pair<double, const char*> kByDiameter[] = {
        {3.5, "E1400"}, {4.3, "E1410"}, {5.0, "E1420"}, {6.0, "E1430"}};
    for (const auto& [diameter, name] : kByDiameter) {
      if (diameterIs(implant, {diameter})) return name;
    }
  }
  return {};
}

bool NoScanBody::selectForImplant(const oxaImplant& implant) const {
  return contains(implant.getCompany(), "Nobel") && getName() == chooseScanBodyName(implant);
}

ON_Xform NoScanBody::computePlacement(const oxaImplant& implant) const {
  return alignToBuccal(implant, implant.getPlacement(), ON_3dVector(-1, 0, 0));
}

BiScanBody::BiScanBody(std::string name) : MakerScanBody(name, "ABUTMENTS", name) {}

std::string BiScanBody::chooseScanBodyName(const oxaImplant& implant) const {
  const std::string series = implant.getSeries();
  const bool certain = contains(series, "Certain");
  const bool osseotite =
      containsAny(series, {"Full OSSEOTITE Parallel Walled", "Full OSSEOTITE Tapered",
                           "OSSEOTITE Parallel Walled", "OSSEOTITE Tapered"});
  if (!certain && !osseotite) return {};
  if (diameterIs(implant, {3.25})) return certain ? "H1400" : "I1400";
  if (diameterIs(implant, {4.0, 5.0})) return certain ? "H1410" : "I1410";
  return {};
}

bool BiScanBody::selectForImplant(const oxaImplant& implant) const {
  return contains(implant.getCompany(), "BIOMET 3i") && getName() == chooseScanBodyName(implant);
}

ON_Xform BiScanBody::computePlacement(const oxaImplant& implant) const {
  return alignToBuccal(implant, implant.getPlacement(), ON_3dVector(-1, 0, 0));
}

// --- Kastrel ---

KastrelScanBody::KastrelScanBody(std::string name) : MakerScanBody(name, "CAD", name) {}

ON_Xform KastrelScanBody::computePlacement(const oxaImplant& implant) const {
  static const std::map<std::string, double, std::less<>> kLifts{{"RQLVD731", 3.75},
                                                                 {"RQLVD735", 3.55},
                                                                 {"RQLVD400", 4.0},
                                                                 {"RQLVD200", 2.0},
                                                                 {"RQLVD100", 1.0}};
  const auto lift = kLifts.find(implant.getOrderCodeAbutment());
  const ON_Xform seat = seated(implant, implant.getPlacement(), false);
  // The lift is added on top of the abutment's seat, so "RQLVD735" stands 3.55 above it. An
  // unlisted code leaves the body on the seat itself.
  return lifted(seat, lift == kLifts.end() ? 0 : lift->second);
}

// --- Registration ---

std::vector<MakerScanBodyEntry> makeMakerScanBodies() {
  std::vector<MakerScanBodyEntry> all;
  // Takes ownership of each body. The St and Md bodies pass false, which keeps the registry from
  // giving their names to catalogue bodies.
  const auto add = [&all](std::unique_ptr<MakerScanBody> body, bool catalogueFirst = true) {
    all.push_back({std::move(body), catalogueFirst});
  };
  for (const char* name : {"St-NNC", "St-NC", "St-RC", "St-RN", "St-WN"})
    add(std::make_unique<StScanBody>(name), false);
  for (const char* name : {"Md-L1400", "Md-L1410", "Md-N1430", "Md-N1410", "Md-N1420"})
    add(std::make_unique<MdScanBody>(name), false);
  // The number is the facet from which ThScanBody measures. Facets are counted per mesh, so a
  // changed mesh needs its number chosen anew. Only the first entry spells out std::pair; the list
  // takes its type from that one.
  for (const auto& [name, seed] : {std::pair{"Thommen-Scanabutment-770", 4251},
                                   {"Thommen-Scanabutment-771", 4193},
                                   {"Thommen-Scanabutment-772", 4143},
                                   {"Thommen-Scanabutment-773", 4113},
                                   {"Thommen-Scanabutment-774", 4063}})
    add(std::make_unique<ThScanBody>(name, seed));
  add(std::make_unique<BeScanBody>("BegoScanAdapter", 2848));
  for (const char* name : {"RQLMXEBO", "RQLMXEBU", "p4RQXEBI"})
    add(std::make_unique<KastrelScanBody>(name));
  // The counter marks the first three names, up to "W3725.0440", as bodies seated on an abutment.
  // The order of this list therefore matters: a name inserted ahead of them would push the third
  // out of the group.
  int vortal = 0;
  for (const char* name :
       {"T4175.7740", "T4175.4460", "W3725.0440", "W5300.0990", "vortal_G4175_2250",
        "vortal_G4175_4480", "vortal_G4175_6130", "vortal_fubo_multi_cap", "vortal_H4175_2250",
        "vortal_H4175_2870", "vortal_H4175_4480", "vortal_H4175_7760", "vortal_G9381"})
    add(std::make_unique<VortalScanBody>(name, vortal++ < 3));
  add(std::make_unique<YotScanBody>("YOT-PEL"));
  for (const char* name : {"H1400", "I1400"}) add(std::make_unique<BiScanBody>(name));
  for (const char* name : {"F1420", "F1410", "F1400", "E1400", "E1410", "E1420", "E1430"})
    add(std::make_unique<NoScanBody>(name));
  for (const char* name : {"PIF-RA-QT360", "PIF-KE-QT360", "PIF-LE-QT360", "PIF-KO-QT360",
                           "PIF-KI-QT360", "PIF-RE-QT360", "PIF-RU-QT360", "PIF-RI-QT360"})
    add(std::make_unique<PifScanBody>(name));
  for (const char* name : {"TS_Scanabutment_M", "TS_Scanabutment_R", "TSPTB431M", "TSPTB432M",
                           "TSPTB431R", "TSPTB432R"})
    add(std::make_unique<OsScanBody>(name));
  for (const char* name : {"INN-SCAN-3-NR", "SL-SCAN-2-NR", "INN-SCAN", "SCAN-FLAT", "SCAN-MUA-V1",
                           "SCAN-MUA", "SL-SCAN-V1", "SL-SCAN"})
    add(std::make_unique<BBScanBody>(name));
  return all;
}

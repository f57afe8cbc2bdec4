/*
 * Picks a Pif scan body from the shape of the order codes and works out how high it stands. The
 * abutment code is read first and the implant code only when no known abutment family matches.
 * Placement takes a height from tables keyed by characters of the abutment code, corrects it for
 * the implant line, and may then replace it by a measured one if the lab's catalogue list has an
 * entry for the body. All steps share one set of compiled patterns, and the tables read code
 * characters by position, which is sound only after a family pattern has matched.
 */
#include <QString>
#include <map>
#include <regex>

#include "casefile/meshes/mesh_conversions.h"
#include "implants/catalogue_text.h"
#include "implants/implant_environment.h"
#include "implants/scanbodies/maker_rules.h"
#include "implants/scanbodies/maker_scan_bodies.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/search/meshes_along_axis.h"

using namespace maker_rules;

namespace {

// Pif's codes: a line prefix, two digits and a size code for implants; a family prefix, a platform
// letter, a type character and digits for abutments. Each pattern must match the whole code.
struct PifPatterns {
  // A match fixes the layout that the code below indexes: the platform letter at 3 and the type at
  // 4, as in "KW-S3" followed by three digits. In the RW family the type may also be 'C', and
  // rwCollar and rwWide are narrower cases of that family.
  std::regex kwFamily{"KW-[NSW][AO1-5][0-9]{3}"};
  std::regex rwFamily{"RW-[NSW][AC1-5][0-9]{3}"};
  std::regex rwCollar{"RW-[NSW]C[2-5]48"};
  std::regex rwWide{"RW-W[135]480"};
  std::regex fourLines{"(K7-|K9-|L7-|L9-)[0-9]{5}"};
  std::regex k330{"K7-[0-9]{2}330"};
  std::regex l330{"L9-[0-9]{2}330"};
  std::regex kOrLMiddle{"K7-[0-9]{2}(375|420)|L9-[0-9]{2}(390|430|500)"};
  std::regex k500{"K7-[0-9]{2}500"};
  std::regex r330{"(RD3-|RD6-|RD8-)[0-9]{2}330|RJ8-(10|11|13)330"};
  std::regex r375or420{"(RD3-|RD6-|RD8-)[0-9]{2}(375|420)"};
  std::regex r500{"(RD3-|RD6-|RD8-)[0-9]{2}500"};
  // Narrower than r375or420, as it leaves RD6 out. Choosing a body and lifting it thus follow
  // different groups.
  std::regex r38Small{"(RD3-|RD8-)[0-9]{2}(375|420)"};
  std::regex r38With500{"(RD3-|RD8-)[0-9]{2}500"};
  std::regex r36With375{"(RD3-|RD6-)[0-9]{2}375"};
  std::regex r68With375{"(RD6-|RD8-)[0-9]{2}375"};
  std::regex r6Middle{"RD6-[0-9]{2}(420|500)"};
  std::regex r6With375{"RD6-[0-9]{2}375"};
  std::regex r6With420{"RD6-[0-9]{2}420"};
  std::regex r6With500{"RD6-[0-9]{2}500"};
  std::regex r6With600{"RD6-[0-9]{2}600"};
};

const PifPatterns& patterns() {
  // Compiling a regex is costly, so the set is built once, on the first call, and shared from then
  // on.
  static const PifPatterns compiled;
  return compiled;
}

bool is(const std::string& code, const std::regex& pattern) {
  return std::regex_match(code, pattern);
}

/// A lift, and whether the abutment's seat is applied and with which refinement.
struct AbutmentHeight {
  // The tables fill these fields by position, so their order must not change: {0, true, false,
  // true} means no lift, seated, not refined, and left alone by the measurement.
  double lift = 0;
  bool seat = false;
  bool refine = false;
  bool seated = false;  ///< The measured correction leaves such a seat alone.
};

// Digit types give a plain lift, the letters 'A' and 'O' a seat on the abutment. {'W', 'A'} is the
// one seat without the last flag, so a measured height may still replace it. A pair that is not
// listed gives neither lift nor seat.
AbutmentHeight kwHeight(char platform, char type) {
  static const std::map<std::pair<char, char>, AbutmentHeight> kTable{
      {{'S', '1'}, {1.3}},
      {{'S', '2'}, {2.2}},
      {{'S', '3'}, {3.0}},
      {{'S', '4'}, {4.0}},
      {{'S', '5'}, {5.0}},
      {{'S', 'A'}, {0, true, false, true}},
      {{'S', 'O'}, {0, true, true, true}},
      {{'N', '1'}, {1.3}},
      {{'N', '2'}, {2.2}},
      {{'N', '3'}, {3.2}},
      {{'N', '4'}, {4.2125}},
      {{'N', '5'}, {5.2125}},
      {{'N', 'A'}, {0, true, false, true}},
      {{'W', '1'}, {1.15}},
      {{'W', '3'}, {2.95}},
      {{'W', '5'}, {4.95}},
      {{'W', 'A'}, {0, true, false, false}},
      {{'W', 'O'}, {0, true, true, true}}};
  const auto found = kTable.find({platform, type});
  return found == kTable.end() ? AbutmentHeight{} : found->second;
}

// The offset `o` enters only the digit heights of platform 'S'. With -0.35, type '1' gives 1.75 -
// 0.35 = 1.4 and type '3' gives 3.45 + 0.05 - 0.35 = 3.15.
AbutmentHeight rwHeight(char platform, char type, double o) {
  const AbutmentHeight seat{0, true, false, true};
  switch (platform) {
    case 'S': {
      static const std::map<char, double> kS{{'1', 1.75}, {'2', 2.45}};
      static const std::map<char, double> kSHigh{{'3', 3.45}, {'4', 4.45}, {'5', 5.45}};
      if (type == 'A') return seat;
      if (const auto low = kS.find(type); low != kS.end()) return {o + low->second};
      if (const auto high = kSHigh.find(type); high != kSHigh.end())
        return {o + high->second + 0.05};
      return {};
    }
    case 'N': {
      static const std::map<char, double> kN{{'1', 1.35},
                                             {'2', 2.05},
                                             {'3', 3.05},
                                             {'4', 4.050000000000001},
                                             {'5', 5.050000000000001}};
      if (type == 'A') return seat;
      const auto found = kN.find(type);
      return found == kN.end() ? AbutmentHeight{} : AbutmentHeight{found->second};
    }
    case 'W': {
      static const std::map<char, double> kW{{'1', 1.75}, {'3', 3.45}, {'5', 5.45}};
      if (type == 'A') return seat;
      const auto found = kW.find(type);
      return found == kW.end() ? AbutmentHeight{} : AbutmentHeight{found->second};
    }
    default:
      return {};
  }
}

/// What the collar, the line and the series take off the height of an RW abutment.
double rwCorrections(const oxaImplant& implant, const std::string& abutment,
                     const std::string& code) {
  const PifPatterns& p = patterns();
  const char platform = abutment[3], type = abutment[4];
  double h = 0;
  if (is(code, p.r6Middle) && ((platform == 'S' && type >= '1' && type <= '5') ||
                               (platform == 'W' && (type == '1' || type == '3' || type == '5'))))
    h -= 0.4;
  if (is(code, p.r68With375) || is(abutment, p.rwCollar)) h -= 0.05;
  if (implant.getSeries() == "Birca" && is(abutment, p.rwCollar)) {
    // The pairs hold pointers so that no regex is copied. A code ends in one size only, so at most
    // one line can match.
    for (const auto& [line, amount] : {std::pair{&p.r6With375, 0.05},
                                       {&p.r6With420, 0.4},
                                       {&p.r6With500, 0.4},
                                       {&p.r6With600, 0.4}}) {
      if (is(code, *line)) {
        h -= amount;
        break;
      }
    }
  }
  // r6Middle covers sizes 420 and 500 but not 600, so this does not take the same 0.4 twice.
  if (is(code, p.r6With600) && is(abutment, p.rwWide)) h -= 0.4;
  return h;
}

std::optional<int> readInteger(const QString& text) {
  bool ok = false;
  // Text that is empty or not a whole number gives no value, which the caller can tell apart from
  // a real 0.
  const int value = text.trimmed().toInt(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

}  // namespace

PifScanBody::PifScanBody(std::string name) : MakerScanBody(name, "", name) {}

std::string PifScanBody::chooseScanBodyName(const oxaImplant& implant) const {
  const PifPatterns& p = patterns();
  const std::string abutment = implant.getOrderCodeAbutment();
  const std::string code = implant.getOrderCode();
  if (is(abutment, p.kwFamily) || is(abutment, p.rwFamily)) return "PIF-RA-QT360";
  // Each of these lines returns from inside this block, with an empty name for an unlisted size.
  // K7-10375 gives PIF-KO-QT360 and K7-10500 gives PIF-KI-QT360.
  if (is(code, p.fourLines)) {
    if (is(code, p.k330)) return "PIF-KE-QT360";
    if (is(code, p.l330)) return "PIF-LE-QT360";
    if (is(code, p.kOrLMiddle)) return "PIF-KO-QT360";
    return is(code, p.k500) ? "PIF-KI-QT360" : "";
  }
  if (is(code, p.r330)) return "PIF-RE-QT360";
  if (is(code, p.r375or420)) return "PIF-RU-QT360";
  return is(code, p.r500) ? "PIF-RI-QT360" : "";
}

bool PifScanBody::selectForImplant(const oxaImplant& implant) const {
  if (!CatalogueText(implant.getCompany()).has("Pif") && !(implant.getDiameter() < 5.001))
    return false;
  return getName() == chooseScanBodyName(implant);
}

ON_Xform PifScanBody::computePlacement(const oxaImplant& implant) const {
  const CFlatMesh* mesh = getMesh();
  const PifPatterns& p = patterns();
  const std::string abutment = implant.getOrderCodeAbutment();
  const std::string code = implant.getOrderCode();
  const bool familyAbutment = is(abutment, p.kwFamily) || is(abutment, p.rwFamily);
  const ON_Xform placement = implant.getPlacement();

  ON_Xform result = placement;
  bool seatedOnAbutment = false;
  if (getName() == "PIF-RA-QT360" && familyAbutment) {
    const bool kw = is(abutment, p.kwFamily);
    // For an RW code with 'C' the height digit stands one place further on: RW-SC348 is looked up
    // as type '3'. Reading these positions relies on familyAbutment, since an arbitrary code could
    // be shorter.
    const char type = !kw && abutment[4] == 'C' ? abutment[5] : abutment[4];
    const double o = is(code, p.r36With375) ? -0.35 : 0;
    AbutmentHeight height = kw ? kwHeight(abutment[3], type) : rwHeight(abutment[3], type, o);
    // Seating comes before lifting, so that a lift counts from the abutment's seat and not from
    // the implant.
    if (height.seat) result = seated(implant, result, height.refine);
    seatedOnAbutment = height.seated;
    if (!kw) height.lift += rwCorrections(implant, abutment, code);
    if (height.lift != 0) result = lifted(result, height.lift);
  } else if ((getName() == "PIF-RU-QT360" && is(code, p.r38Small)) ||
             (getName() == "PIF-RI-QT360" && is(code, p.r38With500))) {
    result = lifted(result, 0.41);
  }

  // A measured height, where the lab's list gives a seed facet, replaces all of the above.
  const ImplantEnvironment& environment = ImplantEnvironment::current();
  const QString name = QString::fromStdString(getName());
  const auto degrees = readInteger(environment.getCatalogText(name, "degreeIncrement"));
  // Without a readable "degreeIncrement" the height found so far stands. A missing "seedPol" does
  // not stop the measurement; it goes on with -1.
  if (!degrees) return result;
  const int seed = readInteger(environment.getCatalogText(name, "seedPol")).value_or(-1);
  double h = 0;
  if (!familyAbutment) {
    vtkPolyData* model = implant.mesh.getMesh();
    if (!model || model->GetNumberOfPoints() == 0 || !mesh) return result;
    // Brings the seed facet level with the top of the implant's model: a top at 4.2 and a facet at
    // 1.0 give a lift of 3.2. A seed that is no facet of the mesh counts as height 0.
    const double seedHeight = mesh->isPolygon(seed) ? mesh->getPolygonCentroid(seed).z() : 0.0;
    h = model->GetBounds()[5] - seedHeight;
  } else {
    if (seatedOnAbutment) return result;
    vtkPolyData* shown = environment.abutmentMeshOf(implant);
    const auto abutmentMesh = shown ? polyDataToFlatMesh(shown) : nullptr;
    if (!abutmentMesh) return result;
    // The measure is the body's gap above the abutment, so the body goes down by it.
    h = -compareMeshesAlongAxis(mesh, abutmentMesh.get(), seed, *degrees);
  }
  // The measured lift starts from the bare placement, so it drops any table lift or seat in
  // `result` and does not add to it. A measure of exactly 0 keeps `result`.
  return h != 0 ? lifted(placement, h) : result;
}

// The parameters that an implant keeps as user strings.

#include <QLocale>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <numbers>
#include <tuple>

#include "casefile/texts/user_strings.h"
#include "catalogue/sizes.h"
#include "implants/catalogue_text.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/kits/kit_sleeves.h"
#include "support/dental/dental.h"
#include "support/dental/surgical_kits.h"

namespace {

// Both a new implant and one reopened without a single user string start from these sizes. The
// outer radius comes to 2.5 + 0.5 = 3.
constexpr SleeveSizes kDefaultSleeve{
    .length = 5, .distance = 6, .innerRadius = 2.5, .thickness = 0.5};
// Applied on reading as well as on stepping, so a missing or smaller stored value still comes out
// as 0.3.
constexpr double kThinnestSafetyCylinder = 0.3;
// setAbutment chooses between these two types by whether the text contains a semicolon.
constexpr int kFreeAbutment = 0;
constexpr int kProprietaryAbutment = 5;

std::string textOf(const ON_Object* object, const AttributeKey& key) {
  return attributeText(object, key).toStdString();
}

// Refuses a size under 0.5 and leaves the stored value as it was: 0.5 is stored, 0.4 gives false.
// There is no upper limit.
bool setAbutmentSize(ON_Object* implant, double size, const AttributeKey& key) {
  // A step down from 0.6 must reach the limit, however it rounds.
  return size >= 0.5 - 1e-9 && setDoubleAttribute(implant, size, key);
}

// Writes the four strings and sets off nothing else; setSleeveSizes adds the updates that follow
// from a change. The keys must stay the same as those in the getters below.
void storeSleeveSizes(ON_Object* implant, const SleeveSizes& sizes) {
  setDoubleAttribute(implant, sizes.length, "LengthSleeve");
  setDoubleAttribute(implant, sizes.thickness, "ThicknessSleeve");
  setDoubleAttribute(implant, sizes.innerRadius, "InnerRadiusSleeve");
  setDoubleAttribute(implant, sizes.distance, "DistSleeve");
}

ImplantObserver& notify() { return ImplantEnvironment::current().notify(); }

}  // namespace

// The sleeve sizes are stored directly, so no kit is looked up and no drill is updated here. The
// abutment sizes 1, 3 and 3 lie above the limit of 0.5, so the results of their setters need no
// check.
void oxaImplant::setDefaultParameters() {
  storeSleeveSizes(this, kDefaultSleeve);
  setDoubleAttribute(this, 1.5, "ThickSafetyCylinder");
  setLength1Abutment(1);
  setLength2Abutment(3);
  setAngleAbutment(0);
  setDiamAbutment(3);
}

double oxaImplant::getLengthSleeve() const { return doubleAttributeOr(this, "LengthSleeve", 0); }

double oxaImplant::getDistSleeve() const { return doubleAttributeOr(this, "DistSleeve", 0); }

double oxaImplant::getInnerRadiusSleeve() const {
  return doubleAttributeOr(this, "InnerRadiusSleeve", 0);
}

double oxaImplant::getThicknessSleeve() const {
  return doubleAttributeOr(this, "ThicknessSleeve", 0);
}

SleeveSizes oxaImplant::getSleeveSizes() const {
  // The values go in by position, as length, distance, inner radius, thickness. Two that were
  // swapped would still compile.
  return {getLengthSleeve(), getDistSleeve(), getInnerRadiusSleeve(), getThicknessSleeve()};
}

// The setters for single sizes below come through here with a changed copy of all four, so each
// change of size is followed by the same updates.
void oxaImplant::setSleeveSizes(const SleeveSizes& sizes) {
  // Must be compared before storing, since getDistSleeve reads the stored string. The comparison
  // is exact, so even a tiny difference updates the pilot drills.
  const bool moves = sizes.distance != getDistSleeve();
  storeSleeveSizes(this, sizes);
  updateSleeveFromKit();
  if (moves) updatePilotDrills();
}

void oxaImplant::setLengthSleeve(double length) {
  SleeveSizes sizes = getSleeveSizes();
  sizes.length = length;
  setSleeveSizes(sizes);
}

// Without force a negative distance is refused and nothing is stored. True means accepted, even if
// the distance was already the same.
bool oxaImplant::setDistSleeve(double distance, bool force) {
  if (distance < 0 && !force) return false;
  SleeveSizes sizes = getSleeveSizes();
  sizes.distance = distance;
  setSleeveSizes(sizes);
  return true;
}

// moveInnerRadius works on the copy and decides whether the radius is possible; on false the
// implant keeps its sizes.
bool oxaImplant::setSleeveInnerRadius(double radius) {
  SleeveSizes sizes = getSleeveSizes();
  if (!sizes.moveInnerRadius(radius)) return false;
  setSleeveSizes(sizes);
  return true;
}

// Zero is accepted, a negative thickness is not.
bool oxaImplant::setThicknessSleeve(double thickness) {
  if (thickness < 0) return false;
  SleeveSizes sizes = getSleeveSizes();
  sizes.thickness = thickness;
  setSleeveSizes(sizes);
  return true;
}

// The default sizes are for an implant without any user strings; otherwise the stored sizes stay.
// The sleeve is looked up again in either case.
void oxaImplant::resetSleeveDefaults() {
  if (UserStrings().empty()) setSleeveSizes(kDefaultSleeve);
  // Has to follow the defaults, whose distance of 6 would otherwise replace the distance of this
  // kit.
  if (getSurgicalKitEnum() == oxaSurgicalKit::FuturImplantSleeve) setDistSleeve(kFuturDistance);
  updateSleeveFromKit();
}

// A stored number of 0 or more wins. A missing or negative one makes the kit's name decide, so an
// implant that has the name alone still gets its number.
int oxaImplant::getSurgicalKitEnum() const {
  if (const int kit = intAttributeOr(this, "SurgicalKitEnum", -1); kit >= 0) return kit;
  return getSurgicalKitNumber(ImplantEnvironment::current().kitNames(),
                              attributeText(this, "SurgicalKit"));
}

// Acts for one kit, and there only if the abutment's order code yields a distance. The result is
// the distance in force afterwards, changed or not.
double oxaImplant::applyKitAbutmentDistance() {
  const auto distance = getTandelDistance(getOrderCodeAbutment());
  // The comparison with a tolerance keeps a mere rounding difference from moving the sleeve and
  // notifying the observer.
  if (getSurgicalKitEnum() == oxaSurgicalKit::Travex_Tandel && distance &&
      !catalogue::isSameSize(*distance, getDistSleeve())) {
    setDistSleeve(*distance);
    notify().sleeveChanged(*this);
  }
  return getDistSleeve();
}

double oxaImplant::getThickSafetyCylinder() const {
  return std::max(doubleAttributeOr(this, "ThickSafetyCylinder", 0), kThinnestSafetyCylinder);
}

// Each step is 0.1. From 0.3, one step down gives 0.2, which is stored as 0.3; four steps down
// give -0.1, and nothing is stored.
void oxaImplant::stepThickSafetyCylinder(int steps) {
  if (const double thickness = getThickSafetyCylinder() + 0.1 * steps; thickness >= 0) {
    setDoubleAttribute(this, std::max(thickness, kThinnestSafetyCylinder), "ThickSafetyCylinder");
  }
}

double oxaImplant::getLength1Abutment() const {
  return doubleAttributeOr(this, "Length1Abutment", 0);
}

double oxaImplant::getLength2Abutment() const {
  return doubleAttributeOr(this, "Length2Abutment", 0);
}

double oxaImplant::getDiamAbutment() const { return doubleAttributeOr(this, "DiamAbutment", 0); }

double oxaImplant::getAngleAbutment() const { return doubleAttributeOr(this, "AngleAbutment", 0); }

bool oxaImplant::setLength1Abutment(double length) {
  return setAbutmentSize(this, length, "Length1Abutment");
}

bool oxaImplant::setLength2Abutment(double length) {
  return setAbutmentSize(this, length, "Length2Abutment");
}

bool oxaImplant::setDiamAbutment(double diameter) {
  return setAbutmentSize(this, diameter, "DiamAbutment");
}

// Unlike the lengths and the diameter, the angle has no lower limit, so 0 and negative angles are
// stored.
void oxaImplant::setAngleAbutment(double degrees) {
  setDoubleAttribute(this, degrees, "AngleAbutment");
}

// The type is stored as a name, not as a number, so abutmentTypeFromName must understand each name
// that abutmentTypeName gives.
int oxaImplant::getAbutmentType() const {
  return abutmentTypeFromName(textOf(this, "AbutmentType"));
}

void oxaImplant::setAbutmentType(int type) {
  setAttribute(this, abutmentTypeName(type), "AbutmentType");
}

std::string oxaImplant::getAbutment() const { return textOf(this, "Abutment"); }

// A text with a semicolon, such as "A;B", is stored whole and gives type 5. A new text without one
// gives type 0 and is itself dropped, so the stored text becomes empty. The scan body is reported
// as outdated even if the text is the same.
void oxaImplant::setAbutment(const std::string& text) {
  if (text != getAbutment()) {
    const bool ofCatalogue = text.find(';') != std::string::npos;
    setAbutmentType(ofCatalogue ? kProprietaryAbutment : kFreeAbutment);
    setAttribute(this, ofCatalogue ? QString::fromStdString(text) : QString(), "Abutment");
  }
  notify().scanBodyOutdated(*this);
}

std::string oxaImplant::getOrderCodeAbutment() const { return textOf(this, "orderCodeAbutment"); }

// The code is stored before applyKitAbutmentDistance, which reads it back from the implant. An
// empty code also clears the add-on. The observer hears of the add-on before the abutment, and of
// the abutment only if the code differs.
void oxaImplant::setOrderCodeAbutment(const std::string& orderCode) {
  const bool changes = orderCode != getOrderCodeAbutment();
  setAttribute(this, QString::fromStdString(orderCode), "orderCodeAbutment");
  if (orderCode.empty()) {
    setOrderCodeAbutmentAddOn({});
  } else {
    applyKitAbutmentDistance();
    if (!getOrderCodeAbutmentAddOn().empty()) notify().abutmentAddOnChanged(*this);
  }
  if (changes) notify().abutmentChanged(*this);
}

std::string oxaImplant::getOrderCodeAbutmentAddOn() const {
  return textOf(this, "orderCodeAbutmentAddOn");
}

void oxaImplant::setOrderCodeAbutmentAddOn(const std::string& orderCodes) {
  // Keeps the first of several codes: "A1;B2" is stored as "A1". An empty text clears the add-on.
  setAttribute(this, QString::fromStdString(orderCodes).section(';', 0, 0),
               "orderCodeAbutmentAddOn");
  notify().abutmentAddOnChanged(*this);
}

std::string oxaImplant::getAbutmentColorText() const { return textOf(this, "abutmentColor"); }

void oxaImplant::setAbutmentColorText(const std::string& text) {
  setAttribute(this, QString::fromStdString(text), "abutmentColor");
}

std::string oxaImplant::getAbutmentAxisText() const { return textOf(this, "abutmentAxis"); }

void oxaImplant::setAbutmentAxisText(const std::string& text) {
  setAttribute(this, QString::fromStdString(text), "abutmentAxis");
}

// Copies the axis text to a second key. An empty axis leaves the earlier copy in place.
void oxaImplant::storeAbutmentAxis() {
  const std::string axis = getAbutmentAxisText();
  if (!axis.empty()) setAttribute(this, QString::fromStdString(axis), "AbutmentADir");
}

double oxaImplant::getAbutmentHeightOffset() const {
  return doubleAttributeOr(this, "abutmentHeightOffset", 0);
}

// Expects exactly six finite numbers, two points of three coordinates, as in "0 0 0 0 0 1" or "[0,
// 0, 0, 0, 0, 1]". With any other count or an unreadable number there is no axis, which
// isAbutmentValid takes as invalid.
std::optional<std::pair<ON_3dPoint, ON_3dPoint>> oxaImplant::getAbutmentAxisPoints() const {
  static const QRegularExpression separators("[\\s,;]+");
  // Plain numbers, or the kernel's bracketed list.
  QString text = QString::fromStdString(getAbutmentAxisText()).trimmed();
  // Brackets are not separators; left on, they would make the first and the last number
  // unreadable.
  if (text.startsWith('[') && text.endsWith(']')) text = text.mid(1, text.size() - 2);
  const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
  if (parts.size() != 6) return std::nullopt;
  std::array<double, 6> numbers{};
  for (int i = 0; i < 6; ++i) {
    bool ok = false;
    // The C locale reads a decimal point the same way whatever the user's language. A decimal
    // comma cannot occur here, as commas separate the numbers.
    numbers[i] = QLocale::c().toDouble(parts[i], &ok);
    if (!ok || !std::isfinite(numbers[i])) return std::nullopt;
  }
  ON_3dPoint first(numbers[0], numbers[1], numbers[2]), second(numbers[3], numbers[4], numbers[5]);
  // Two equal points have no direction, so the unit z axis stands in for them.
  if (first == second)
    std::tie(first, second) = std::pair(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1));
  if (CatalogueText(getCompany()).is("Kastrel Medical")) {
    // The half turn maps (x, y, z) to (x, -y, -z). An axis from (0, 0, 0) to (0, 0, 1) then points
    // down to (0, 0, -1), and the mirroring below turns it up again to (0, 0, 1).
    const ON_Xform halfTurn = ON_Xform::Rotation(std::numbers::pi, ON_3dVector(1, 0, 0));
    first = halfTurn * first;
    second = halfTurn * second;
    if (second.z < first.z) second = first + (first - second);
  }
  // Added after the half turn, which would otherwise reverse its sign. Both points move alike, so
  // the axis shifts along z without tilting.
  const ON_3dVector seat(0, 0, getAbutmentHeightOffset());
  return std::pair{first + seat, second + seat};
}

// A one-piece implant is judged by its maker alone, whatever its abutment type. For the others
// type 0 needs no axis, and every other type needs a readable one.
bool oxaImplant::isAbutmentValid() const {
  const bool onePiece = isOnePieceImplant();
  if (getAbutmentType() == 0 && !onePiece) return true;
  if (onePiece) return getCompany() == "VITA";
  return getAbutmentAxisPoints().has_value();
}

void oxaImplant::setAbutmentHeightOffset(double millimetres) {
  setDoubleAttribute(this, millimetres, "abutmentHeightOffset");
}

QString oxaImplant::getImplantDrillDiameter() const {
  return attributeText(this, "ImplantDrillDiameter");
}

void oxaImplant::setImplantDrillDiameter(const QString& text) {
  setAttribute(this, text, "ImplantDrillDiameter");
}

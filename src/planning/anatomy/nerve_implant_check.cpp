#include <QCoreApplication>
#include <cmath>

#include "anatomy/nerves/nerve.h"
#include "anatomy/nerves/nerve_collision_detector.h"
#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"
#include "planning/undo/undo_texts.h"
#include "planning/window_interfaces.h"
#include "widgets/sleeve/abutment_geometry.h"

// The check of the implants against the canals: on the worker thread after a move, and here and
// now for what a plan or an approval says.

namespace {

QString tr(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

// Millimetres to a tenth, rounded to the patient's side: a clearance is never shown larger than it
// is, nor a reach into the canal smaller, so that 1.46 mm does not read as 1.5 mm, nor a touch as
// 0.0 mm into the canal. Within a micrometre of a tenth is on it.
QString tenthsDown(double millimetres) {
  return QString::number(std::floor(10 * millimetres + 1e-5) / 10, 'f', 1);
}
QString tenthsUp(double millimetres) {
  return QString::number(std::ceil(10 * millimetres - 1e-5) / 10, 'f', 1);
}

// However far the canal seems, where its course is a guess the figure is to a line that it need not
// follow.
QString guessedCourseText(int side, const QString& implant, double clearance) {
  static const char* const kTexts[] = {
      QT_TRANSLATE_NOOP("NerveContact",
                        "Implant %1: the canal of the left nerve comes nearest to it where its "
                        "course is a guess, not found in the CT; it may run nearer than %2 mm."),
      QT_TRANSLATE_NOOP("NerveContact",
                        "Implant %1: the canal of the right nerve comes nearest to it where its "
                        "course is a guess, not found in the CT; it may run nearer than %2 mm.")};
  return tr("NerveContact", kTexts[side == 1 ? 1 : 0]).arg(implant, tenthsDown(clearance));
}

QString guessedContactText(int side, const QString& implant) {
  static const char* const kTexts[] = {
      QT_TRANSLATE_NOOP("InfoWindow",
                        "Where implant %1 reaches the left nerve, its course is a guess, not found "
                        "in the CT."),
      QT_TRANSLATE_NOOP("InfoWindow",
                        "Where implant %1 reaches the right nerve, its course is a guess, not "
                        "found in the CT.")};
  return tr("InfoWindow", kTexts[side == 1 ? 1 : 0]).arg(implant);
}

// Said of an implant wherever its nerve's figure would stand: there is none.
QString unmarkedCanalText(int side, const QString& implant) {
  static const char* const kTexts[] = {
      QT_TRANSLATE_NOOP("NerveContact",
                        "Implant %1 lies on the left, where no nerve canal is marked: it was "
                        "checked against none on its side."),
      QT_TRANSLATE_NOOP("NerveContact",
                        "Implant %1 lies on the right, where no nerve canal is marked: it was "
                        "checked against none on its side.")};
  return tr("NerveContact", kTexts[side == 1 ? 1 : 0]).arg(implant);
}

// The side of the lower jaw that the implant's tooth lies on, or -1.
int sideOfTooth(const oxaImplant& implant) {
  if (implant.quadrant == 3) return 0;
  if (implant.quadrant == 4) return 1;
  return -1;
}

oxaImplant* implantWithId(const oxaDocument& model, const ON_UUID& id) {
  for (oxaImplant* implant : model.objectsOf<oxaImplant>(Scope::CurrentVersion)) {
    if (implant->ModelObjectId() == id || implant->bodyMesh()->ModelObjectId() == id) {
      return implant;
    }
  }
  return nullptr;
}

}  // namespace

std::vector<NerveClearanceRequest> NerveCanals::snapshotOfImplants(
    const ON_UUID* moved, const ON_Xform* placement) const {
  std::vector<NerveCanalShape> canals;
  for (const int side : {0, 1}) {
    if (const oxaNerve* nerve = findNerve(side)) {
      canals.push_back(
          {side, nerve->markerPositions(), oxaNerve::kTubeRadius, nerve->uncertainStretches()});
    }
  }
  const oxaImplant* movedImplant = moved ? implantWithId(m_doc.session().model(), *moved) : nullptr;
  std::vector<NerveClearanceRequest> batch;
  for (const oxaImplant* implant :
       m_doc.session().model().objectsOf<oxaImplant>(Scope::CurrentVersion)) {
    const AbutmentSizes sizes = readAbutmentSizes(*implant);
    const ON_Xform pose =
        implant == movedImplant && placement ? *placement : implant->getPlacement();
    NerveClearanceRequest request;
    request.implant = implant->ModelObjectId();
    request.cylinder =
        safetyCylinderOf(pose, sizes.implantDiameter, sizes.safetyDepth, sizes.safetyThickness);
    // The drill reaches the implant's place from the sleeve, through whatever lies between.
    if (sizes.sleeve) {
      request.drillPath =
          drillPathOf(pose, sizes.implantDiameter, sizes.sleeveDistance, sizes.safetyThickness);
    }
    request.canals = canals;
    request.side = sideOfTooth(*implant);
    // The canals run in the lower jaw: the upper one's implants lie nowhere near their guesses.
    if (implant->quadrant == 1 || implant->quadrant == 2) {
      for (NerveCanalShape& canal : request.canals) canal.uncertain.clear();
    }
    // The moved implant comes first.
    batch.insert(implant == movedImplant ? batch.begin() : batch.end(), std::move(request));
  }
  return batch;
}

bool NerveCanals::startCollisionCheck(const ON_UUID& implant, const ON_Xform& placement) {
  if (!implantWithId(m_doc.session().model(), implant)) return false;
  m_detector->startDetection(snapshotOfImplants(&implant, &placement));
  return true;
}

bool NerveCanals::checkMovedObject(const ON_UUID& object, const ON_Xform& placement) {
  // Not only in the implant step: wherever an implant can be moved, the nerves are checked.
  return m_doc.session().isLowerJaw() && startCollisionCheck(object, placement);
}

bool NerveCanals::recheckImplants() {
  if (!m_doc.session().isLowerJaw()) return false;
  m_detector->startDetection(snapshotOfImplants());
  return true;
}

QString NerveCanals::reportText(const std::vector<NerveClearanceReport>& reports,
                                const std::function<QString(const ON_UUID&)>& implantName) {
  static const char* const kContact[] = {
      QT_TRANSLATE_NOOP("InfoWindow",
                        "Safety cylinder is in contact with the marker of the left nerve"),
      QT_TRANSLATE_NOOP("InfoWindow",
                        "Safety cylinder is in contact with the marker of the right nerve")};
  static const char* const kInDrillPath[] = {
      QT_TRANSLATE_NOOP("InfoWindow", "The marker of the left nerve lies in the drill path"),
      QT_TRANSLATE_NOOP("InfoWindow", "The marker of the right nerve lies in the drill path")};
  QStringList lines;
  for (const NerveClearanceReport& report : reports) {
    const QString name = implantName(report.implant);
    if (name.isEmpty()) continue;
    if (report.failed) {
      lines << tr("InfoWindow",
                  "The safety cylinder of implant %1 could not be checked against "
                  "the nerves")
                   .arg(name);
      continue;
    }
    if (report.ownCanalUnmarked()) lines << unmarkedCanalText(report.side, name);
    bool touches = false;
    for (const int side : {0, 1}) {
      const SideClearance& clearance = report.sides[side];
      if (!clearance.contact) continue;
      touches = true;
      if (clearance.inDrillPath) {
        lines << tr("InfoWindow", kInDrillPath[side]) +
                     tr("InfoWindow", " of implant %1 (%2 mm)")
                         .arg(name, tenthsDown(clearance.clearance));
      } else {
        lines << tr("InfoWindow", kContact[side]) + tr("InfoWindow", " (implant %1, %2 mm)")
                                                        .arg(name, tenthsDown(clearance.clearance));
      }
    }
    // Within half a millimetre the user is told how close it comes, in whole millimetres: the note
    // reads 0 mm, never more room than there is.
    const SideClearance& nearer = report.nearerSide();
    const double rounded = std::floor(nearer.clearance + 0.5);
    if (!touches && rounded == 0) {
      const char* const proximity =
          nearer.inDrillPath
              ? QT_TRANSLATE_NOOP("InfoWindow", "Drill path proximity to marker of the nerve =")
              : QT_TRANSLATE_NOOP("InfoWindow",
                                  "Safety cylinder proximity to marker of the nerve =");
      lines << tr("InfoWindow", proximity) + tr("InfoWindow", " %1 mm").arg(rounded) +
                   tr("InfoWindow", " (implant %1)").arg(name);
    }
    for (const int side : {0, 1}) {
      const SideClearance& clearance = report.sides[side];
      if (!clearance.onGuessedCourse) continue;
      lines << (clearance.contact ? guessedContactText(side, name)
                                  : guessedCourseText(side, name, clearance.clearance));
    }
  }
  return lines.join('\n');
}

QString NerveCanals::implantName(const ON_UUID& id) const {
  const oxaDocument& model = m_doc.session().model();
  const oxaImplant* implant = implantWithId(model, id);
  if (!implant) return QString();
  if (implant->quadrant > 0 && implant->position > 0) {
    return QString::number(undoToothNumber(model, implant->quadrant, implant->position));
  }
  const QString name = QString::fromStdString(getObjectUserDataName(&implant->mesh));
  return name.isEmpty() ? QStringLiteral("?") : name;
}

void NerveCanals::showReport() {
  QStringList lines;
  if (const QString nerves = reportText(m_detector->lastReports(),
                                        [this](const ON_UUID& id) { return implantName(id); });
      !nerves.isEmpty())
    lines << nerves;
  moreInfoLines(lines);
  const QString text = lines.join('\n');
  if (text.isEmpty()) {
    m_doc.help().hideInfoText();
  } else {
    // The info window reads HTML: each implant's line on a line of its own, and a name from the
    // case as text.
    m_doc.help().showInfoText(text.toHtmlEscaped().replace('\n', "<br>"));
  }
}

std::vector<NerveCanals::Contact> NerveCanals::contactsNow() const {
  std::vector<Contact> contacts;
  for (const NerveClearanceRequest& request : snapshotOfImplants()) {
    const NerveClearanceReport report = measureNerveClearance(request);
    if (report.ownCanalUnmarked()) {
      contacts.push_back({.implant = report.implant,
                          .implantName = implantName(report.implant),
                          .side = report.side,
                          .clearance = kUnmeasuredClearance,
                          .noCanalMarked = true});
    }
    for (const int side : {0, 1}) {
      const SideClearance& clearance = report.sides[side];
      if (!clearance.measured || !(clearance.contact || clearance.onGuessedCourse)) continue;
      contacts.push_back({.implant = report.implant,
                          .implantName = implantName(report.implant),
                          .side = side,
                          .clearance = clearance.clearance,
                          .inDrillPath = clearance.inDrillPath,
                          .reachesCentre = clearance.reachesCentre,
                          .onGuessedCourse = clearance.onGuessedCourse});
    }
  }
  return contacts;
}

QString NerveCanals::contactText(const Contact& contact) {
  // Whole sentences, so that a translation may order them as its language does.
  static const char* const kTexts[2][2] = {
      {QT_TRANSLATE_NOOP("NerveContact",
                         "Implant %1: its safety cylinder reaches %2 mm into the canal of the "
                         "left nerve."),
       QT_TRANSLATE_NOOP("NerveContact",
                         "Implant %1: its safety cylinder reaches %2 mm into the canal of the "
                         "right nerve.")},
      {QT_TRANSLATE_NOOP("NerveContact",
                         "Implant %1: its drill path reaches %2 mm into the canal of the left "
                         "nerve."),
       QT_TRANSLATE_NOOP("NerveContact",
                         "Implant %1: its drill path reaches %2 mm into the canal of the right "
                         "nerve.")}};
  // Once the canal's middle lies in it, how much further it reaches is not measured.
  static const char* const kCentreTexts[2][2] = {
      {QT_TRANSLATE_NOOP("NerveContact",
                         "Implant %1: its safety cylinder reaches the middle of the canal of the "
                         "left nerve, %2 mm or more into it."),
       QT_TRANSLATE_NOOP("NerveContact",
                         "Implant %1: its safety cylinder reaches the middle of the canal of the "
                         "right nerve, %2 mm or more into it.")},
      {QT_TRANSLATE_NOOP("NerveContact",
                         "Implant %1: its drill path reaches the middle of the canal of the left "
                         "nerve, %2 mm or more into it."),
       QT_TRANSLATE_NOOP("NerveContact",
                         "Implant %1: its drill path reaches the middle of the canal of the right "
                         "nerve, %2 mm or more into it.")}};
  const int side = contact.side == 1 ? 1 : 0;
  if (contact.noCanalMarked) return unmarkedCanalText(side, contact.implantName);
  if (contact.onGuessedCourse && contact.clearance > 0) {
    return guessedCourseText(contact.side, contact.implantName, contact.clearance);
  }
  const auto& texts = contact.reachesCentre ? kCentreTexts : kTexts;
  // Past the middle the depth is only a least one: "or more" must not claim more than is known.
  const double reach = std::max(0.0, -contact.clearance);
  const QString text =
      tr("NerveContact", texts[contact.inDrillPath ? 1 : 0][side])
          .arg(contact.implantName, contact.reachesCentre ? tenthsDown(reach) : tenthsUp(reach));
  if (!contact.onGuessedCourse) return text;
  return text + ' ' +
         tr("NerveContact", "The canal's course there is a guess, not found in the CT.");
}

QStringList NerveCanals::contactTexts(const std::vector<Contact>& contacts,
                                      const ON_UUID* implant) {
  QStringList texts;
  for (const Contact& contact : contacts) {
    if (!implant || contact.implant == *implant) texts << contactText(contact);
  }
  return texts;
}

// Where an implant stands and how it is turned: at a point or on the ridge, to the arch, and
// parallel to the master of the parallel mode.

#include <vtkImageData.h>
#include <vtkPolyData.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "anatomy/ridge/bone_ridge.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "kernel/nurbs/facetting/arc_length.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "planning/alignment/other_jaw.h"
#include "planning/arch/arch_in_other_jaw.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/implants/implant_bone.h"
#include "planning/implants/implant_planner.h"
#include "planning/implants/tooth_geometry.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_objects.h"
#include "planning/objects/undo_xform.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/undo/undo_texts.h"
#include "planning/views/slice_views.h"
#include "planning/workflow/workflow.h"
#include "support/prompts/user_prompts.h"
#include "views/view_group.h"
#include "volume/volume_data.h"
#include "widgets/arch/dental_notation_widget.h"
#include "widgets/sleeve/abutment_geometry.h"

namespace {

/// How deep the ridge is followed, and how wide the body judged, for an implant without sizes.
constexpr double kDefaultRidgeDepth = 10;
// Half of a body 4 mm wide. boneSiteBelow takes it where the diameter is zero or less, and the
// depth above where the length is.
constexpr double kDefaultRadius = 2;
/// Beyond where the rows of teeth meet by more than this, the arch's point lies in the opposing
/// jaw's teeth or bone, not among the cusps of both rows.
constexpr double kArchInTheOtherJaw = 2;

// What a refusal to place an implant at a tooth tells: the tooth, the implant's sizes, and what
// the search for its site found.
struct Miss {
  // Held by reference, so a Miss must not outlive its search; boneSiteBelow keeps both on its
  // stack and has its texts made before it returns.
  const RidgeSearch& search;
  QString tooth;
  double length, radius;
  bool upper;
  // Whole sentences for each jaw, for the translations: the upper jaw's bone lies above its arch.
  QString either(const char* above, const char* below) const {
    // The sentence comes back translated but with its %1, %2 and %3 still open: the caller fills
    // them in.
    return QCoreApplication::translate("Message", upper ? above : below);
  }
  // A sentence for each jaw that names the tooth alone.
  QString atTooth(const char* above, const char* below) const {
    return either(above, below).arg(tooth);
  }
};

// One decimal and a decimal point whatever the locale: 3.14 becomes "3.1". The unit stands in the
// sentences, where translators see it.
QString mm(double value) { return QString::number(value, 'f', 1); }

using Refusal = QString (*)(const Miss&);

// Why the search found no site, reason by reason.
constexpr std::pair<RidgeMiss, Refusal> kRefusals[] = {
    {RidgeMiss::NoBone,
     [](const Miss& miss) {
       // QT_TRANSLATE_NOOP leaves the literal as it is and marks it for the translation tools; the
       // lookup happens in either(). Both must name the same context, "Message", or the
       // translation is not found.
       return miss.atTooth(
           QT_TRANSLATE_NOOP("Message",
                             "No bone was found within 30 mm above the arch at tooth %1."),
           QT_TRANSLATE_NOOP("Message",
                             "No bone was found within 30 mm below the arch at tooth %1."));
     }},
    {RidgeMiss::FaintRidge,
     [](const Miss& miss) {
       return miss.atTooth(
           QT_TRANSLATE_NOOP("Message",
                             "Above the arch at tooth %1 the ridge is fainter than any "
                             "bone level that leaves out the gums."),
           QT_TRANSLATE_NOOP("Message",
                             "Below the arch at tooth %1 the ridge is fainter than any "
                             "bone level that leaves out the gums."));
     }},
    {RidgeMiss::Tooth,
     [](const Miss& miss) {
       return miss.atTooth(
           QT_TRANSLATE_NOOP("Message",
                             "At tooth %1 the arch runs through a tooth's crown, and no "
                             "ridge of a gap was found above it."),
           QT_TRANSLATE_NOOP("Message",
                             "At tooth %1 the arch runs through a tooth's crown, and no "
                             "ridge of a gap was found below it."));
     }},
    {RidgeMiss::BodyOutside,
     [](const Miss& miss) {
       // The three values go into one call of arg, which fills all the places in a single pass, so
       // that a percent sign inside a value could not be taken for a place.
       return miss
           .either(QT_TRANSLATE_NOOP("Message",
                                     "Above the arch at tooth %1, an implant %2 mm long would "
                                     "not stand wholly in the bone: over at least %3 mm of its "
                                     "length, part or all of its body would lie outside the "
                                     "bone. A shorter or narrower implant may fit here."),
                   QT_TRANSLATE_NOOP("Message",
                                     "Below the arch at tooth %1, an implant %2 mm long would "
                                     "not stand wholly in the bone: over at least %3 mm of its "
                                     "length, part or all of its body would lie outside the "
                                     "bone. A shorter or narrower implant may fit here."))
           .arg(miss.tooth, mm(miss.length), mm(miss.search.outside));
     }},
    {RidgeMiss::BeyondCt,
     [](const Miss& miss) {
       // Reports search.beyond, the length whose bone is not known, where the refusal before it
       // reports search.outside, the length known to lie outside the bone.
       return miss
           .either(QT_TRANSLATE_NOOP("Message",
                                     "Above the arch at tooth %1, an implant %2 mm long would "
                                     "reach beyond the CT: over at least %3 mm of its length, "
                                     "part or all of its body would lie where its bone is not "
                                     "known. A shorter implant may end within the CT."),
                   QT_TRANSLATE_NOOP("Message",
                                     "Below the arch at tooth %1, an implant %2 mm long would "
                                     "reach beyond the CT: over at least %3 mm of its length, "
                                     "part or all of its body would lie where its bone is not "
                                     "known. A shorter implant may end within the CT."))
           .arg(miss.tooth, mm(miss.length), mm(miss.search.beyond));
     }},
    {RidgeMiss::WallsBeyondCt,
     [](const Miss& miss) {
       return miss
           .either(QT_TRANSLATE_NOOP("Message",
                                     "Above the arch at tooth %1, the CT ends too near above an "
                                     "implant %2 mm long to tell the ridge of a gap from a tooth."),
                   QT_TRANSLATE_NOOP("Message",
                                     "Below the arch at tooth %1, the CT ends too near below an "
                                     "implant %2 mm long to tell the ridge of a gap from a tooth."))
           .arg(miss.tooth, mm(miss.length));
     }},
    {RidgeMiss::NearRoot,
     [](const Miss& miss) {
       // The radius is the one the search used, so an implant without a diameter is told as 4.0 mm
       // wide.
       const QString width = mm(2 * miss.radius);
       const QString kept = mm(kRootClearance);
       // A positive distance is one the body still keeps from the root, and it is named: 0.4 reads
       // as "would stand 0.4 mm from the root". At zero or less the body reaches the root, there
       // is no distance to name, and the clearance moves from %4 to %3.
       if (miss.search.toRoot > 0)
         return QCoreApplication::translate(
                    "Message",
                    "At tooth %1, an implant %2 mm wide would stand %3 mm from the root of a "
                    "tooth beside it, where it should keep %4 mm, and the gap leaves no room "
                    "to move it.")
             .arg(miss.tooth, width, mm(miss.search.toRoot), kept);
       return QCoreApplication::translate(
                  "Message",
                  "At tooth %1, an implant %2 mm wide would reach into the root of a "
                  "tooth; it should keep %3 mm from the roots beside it.")
           .arg(miss.tooth, width, kept);
     }},
    {RidgeMiss::InsideTheJaw,
     [](const Miss& miss) {
       // The directions are swapped against the refusals above: the upper jaw's bone is expected
       // above its arch, so bone that goes on below the arch shows that the arch was drawn inside
       // the jaw.
       return miss
           .either(QT_TRANSLATE_NOOP("Message",
                                     "At tooth %1 the arch runs within the jaw: its bone goes on "
                                     "%2 mm below the arch. Draw the arch through the crowns, in "
                                     "the axial slice of their cusps."),
                   QT_TRANSLATE_NOOP("Message",
                                     "At tooth %1 the arch runs within the jaw: its bone goes on "
                                     "%2 mm above the arch. Draw the arch through the crowns, in "
                                     "the axial slice of their cusps."))
           .arg(miss.tooth, mm(miss.search.insideBy));
     }},
    {RidgeMiss::BesideTheJaw,
     [](const Miss& miss) {
       return miss
           .either(QT_TRANSLATE_NOOP("Message",
                                     "At tooth %1 the arch runs beside the jaw, above its crest: "
                                     "the bone beside it goes on %2 mm below the arch. Draw the "
                                     "arch through the crowns, in the axial slice of their cusps."),
                   QT_TRANSLATE_NOOP("Message",
                                     "At tooth %1 the arch runs beside the jaw, below its crest: "
                                     "the bone beside it goes on %2 mm above the arch. Draw the "
                                     "arch through the crowns, in the axial slice of their cusps."))
           .arg(miss.tooth, mm(miss.search.insideBy));
     }},
    {RidgeMiss::OtherJaw,
     [](const Miss& miss) {
       return miss.atTooth(
           QT_TRANSLATE_NOOP("Message",
                             "At tooth %1 the only bone found for the implant is the "
                             "lower jaw's, below where the rows of teeth meet."),
           QT_TRANSLATE_NOOP("Message",
                             "At tooth %1 the only bone found for the implant is the "
                             "upper jaw's, above where the rows of teeth meet."));
     }},
};

// Searches the table by the reason in each row. A reason without a row gives null, so the result
// has to be tested before it is called. The table can hold plain function pointers because its
// lambdas capture nothing; a capture would stop it from compiling.
Refusal refusalFor(RidgeMiss reason) {
  const auto* found = std::ranges::find(kRefusals, reason, &std::pair<RidgeMiss, Refusal>::first);
  return found == std::end(kRefusals) ? nullptr : found->second;
}

}  // namespace

// Takes the point as given, without a look at the bone, and stands the implant along the jaw's
// insertion direction. It fails as placeImplant does, for an implant whose model is empty.
bool ImplantPlanner::placeImplantAtPoint(oxaImplant& implant, const Point3d& point,
                                         bool showInViews) {
  return placeImplant(implant, point, jawDirection(), showInViews);
}

// None where the rows of teeth are not at hand and also where they are but have no split;
// boneSiteBelow treats both alike and searches without a border between the jaws.
std::optional<JawSplit> ImplantPlanner::caseJawSplit() const {
  const RowsOfTeeth* rows = m_rows.now();
  return rows ? rows->split : std::nullopt;
}

// Ends in one of three ways: with the site that the ridge search found, with the point itself
// where nothing can be searched, or with none and the reason in why. A caller therefore reads why
// after a miss; on the other two ways it is left untouched.
std::optional<RidgeSite> ImplantPlanner::boneSiteBelow(int quadrant, int position,
                                                       const Point3d& point, double length,
                                                       double diameter, QString& why) const {
  const Vec3d outward = jawDirection();
  oxaVolumeData* volume = getVolumeData(m_doc.session().model());
  const auto curve = m_doc.anatomy().getBiteSplineCurve(false);
  const auto across =
      curve ? tooth_geometry::buccalDirection(*curve, point, outward) : std::optional<Vec3d>();
  // Without a CT or the arch's buccal direction no search can run. The point then counts as a
  // site, so placeImplantOnSurface uses it without its warning about the bone.
  if (!volume || !volume->getImageData() || !across) return RidgeSite{point, outward};
  // A diameter of 3.5 gives a radius of 1.75; a diameter of 0 gives the default of 2.
  const double radius = diameter > 0 ? diameter / 2 : kDefaultRadius;
  // In a CT of both jaws, the opposing jaw's bone is no site: the reference plane may lie low or
  // high, the rows of teeth tell where the jaws part.
  const auto split = caseJawSplit();
  // The border between the jaws is the split's own surface where it has one, else a flat one at
  // the split's height; without a split the search gets no border. A length of zero or less is
  // replaced by the default depth.
  const RidgeSearch search = searchRidge(
      *volume->getImageData(),
      {.point = point,
       .outward = outward,
       .across = *across,
       .boneLevel = static_cast<double>(m_doc.session().options().m_nVolumeViewBoneLevel),
       .depth = length > 0 ? length : kDefaultRidgeDepth,
       .radius = radius,
       .jawsPart = split ? split->surface.value_or(HeightField::flat(split->z))
                         : std::optional<HeightField>()});
  if (search.site) return search.site;
  const Miss miss{search,
                  QString::number(undoToothNumber(m_doc.session().model(), quadrant, position)),
                  length, radius, m_doc.session().isUpperJaw()};
  // The reason comes first because it overwrites why, while the hints below are appended to it. A
  // reason without a sentence leaves why as the caller passed it.
  if (const Refusal refusal = refusalFor(search.miss)) why = refusal(miss);
  // A level is named as the one that places it only where a search at it does; below the share
  // of the jaw's contrast that a search trusts, none does by itself.
  if (search.placingLevel && search.placesAtPlacingLevel) {
    // This hint and the next exclude each other: this one needs a search that succeeded at the
    // placing level, the other takes the levels where none did. Both show levels as whole numbers,
    // 312.6 as 313.
    why += QCoreApplication::translate(
               "Message",
               " The bone level keeps it out: at a level of %1 it would be placed, but that lies "
               "near the grey of the soft tissue about the jaw here (%2), where gums may count as "
               "bone. See in the cross-section whether the ridge holds it.")
               .arg(std::lround(*search.placingLevel))
               .arg(std::lround(search.softTissue));
  } else if (search.placingLevel) {
    why += QCoreApplication::translate(
               "Message",
               " The ridge here shows only at a level of %1 or lower, near the grey of the soft "
               "tissue about the jaw (%2), where gums may count as bone, so no site is taken at "
               "such a level by itself. See in the cross-section whether the ridge holds it, and "
               "place the implant by hand.")
               .arg(std::lround(*search.placingLevel))
               .arg(std::lround(search.softTissue));
  }
  // Where the arch was drawn through the opposing jaw, that is what to change: where its point
  // lies far beyond where the rows part, or where the arch as a whole lies in the other jaw.
  const bool beyondTheSplit =
      split && std::abs(outward[2]) > 1e-9 &&
      (point[2] - split->heightAt(point[0], point[1])) * outward[2] > kArchInTheOtherJaw;
  // The product above is positive where the point lies past the split on the side to which outward
  // points. With outward's z at -1 and the split at 40, a point at 37 gives 3, more than 2, and
  // the hint is added; a point at 39 gives 1 and leaves the decision to the test of the whole
  // arch. An outward without a z part has no such side, hence the 1e-9.
  if (beyondTheSplit || archLiesInTheOtherJaw(m_doc, m_rows.now()))
    why += miss.either(
        QT_TRANSLATE_NOOP("Message",
                          " Here the arch of the upper jaw lies in the lower jaw: draw it "
                          "through the upper teeth."),
        QT_TRANSLATE_NOOP("Message",
                          " Here the arch of the lower jaw lies in the upper jaw: draw it "
                          "through the lower teeth."));
  return std::nullopt;
}

// Places the implant even where no site is found, then at the point itself and with a warning that
// joins the reason to what can be done. siteForNewImplant takes the same miss the other way and
// leaves the implant out.
bool ImplantPlanner::placeImplantOnSurface(oxaImplant& implant, const Point3d& point,
                                           bool showInViews) {
  QString why;
  if (const auto site = boneSiteBelow(implant.quadrant, implant.position, point,
                                      implant.getLength(), implant.getDiameter(), why))
    return placeImplant(implant, site->crest, site->axis, showInViews);
  const bool placed = placeImplant(implant, point, jawDirection(), showInViews);
  // Hung from the arch's plane, it may stand wholly outside the jaw while it looks planned.
  m_doc.prompts().warn(
      why + QCoreApplication::translate(
                "Message",
                " The implant stands on the arch's plane, where there may be no bone: move the "
                "arch onto the jaw, or drag the implant into the bone with \"Modify implants\"."),
      QCoreApplication::translate("Message", "Implant outside the bone"));
  return placed;
}

// Searches and warns but changes nothing: the article lends its tooth and its sizes. An empty
// result goes with a message that the implant was not inserted, so the caller must not insert one
// after it.
std::optional<RidgeSite> ImplantPlanner::siteForNewImplant(const oxaImplant& article,
                                                           const Point3d& point) {
  QString why;
  const auto site = boneSiteBelow(article.quadrant, article.position, point, article.getLength(),
                                  article.getDiameter(), why);
  if (site) return site;
  // Where the bone is short, as under a sinus, or the teeth stand close, the user still places
  // the implant by hand to judge it, shorten or tilt it: that way is named.
  m_doc.prompts().warn(
      why + QCoreApplication::translate(
                "Message",
                " The implant was not inserted: check the arch and the bone level of the 3-D "
                "view (%1), or place the implant by hand: move the crossing of the slices to "
                "the site in the slice views and click \"Add implant\" in the bar between the "
                "views; "
                "\"Modify implants\" then moves it.")
                .arg(m_doc.session().options().m_nVolumeViewBoneLevel),
      QCoreApplication::translate("Message", "Implant not inserted"));
  return std::nullopt;
}

// A site counts just under Standing::InBone; under another standing the point is used even if a
// site is given. Under InBone without a site the point is used too.
void ImplantPlanner::standNewImplant(oxaImplant& implant, const std::optional<RidgeSite>& site,
                                     const Point3d& point, Standing standing) {
  if (site && standing == Standing::InBone) {
    placeImplant(implant, site->crest, site->axis, true);
  } else {
    placeImplantAtPoint(implant, point, true);
  }
  // Made after the implant has been placed, so that the insertion's undo step begins with the
  // implant where it stands.
  m_doc.workflow().pushUndoCommand(std::make_unique<oxaUndoInsertObject>(m_doc, implant));
}

namespace {

// The chart's tooth whose ring is nearest to the point, whether or not it holds an implant; ties
// keep the first, as the chart's own search does.
ToothPosition nearestToothOfAll(const oxaDentalNotationWidget& chart, const Point3d& point) {
  // Button 0 is taken without a test, so the chart needs at least one button. The strict
  // comparison below is what keeps the first of equal distances.
  int nearest = 0;
  for (int i = 1; i < chart.buttonCount(); ++i) {
    if (distanceBetween(chart.centreOf(i), point) < distanceBetween(chart.centreOf(nearest), point))
      nearest = i;
  }
  return chart.toothOf(nearest);
}

}  // namespace

// Settles the questions first and inserts afterwards, so that a "No" leaves no implant behind.
// Null comes back without a crossing, without a free tooth, after a refusal, or where the
// insertion did not fill the tooth asked for. The chart may have been shown by then, since it
// supplies the tooth.
oxaImplant* ImplantPlanner::addImplantAtSliceCrossing() {
  const auto crossing = m_doc.sliceViews().group().getSliceCrossing();
  if (!crossing) return nullptr;
  const Point3d& point = crossing->point;
  for (const oxaImplant* implant : getImplants()) {
    // The model's origin is the implant's shoulder, so its image under the stored transform is
    // where the shoulder stands in the case.
    const ON_3dPoint shoulder = getObjectUserDataXform(&implant->mesh) * ON_3dPoint(0, 0, 0);
    // Measured from the crossing to the shoulder against the existing implant's diameter: at 4 mm,
    // a crossing 3.9 mm away asks and one 4 mm away does not. Each implant that is near asks its
    // own question, and one refusal ends the insertion.
    if (!(distanceBetween(point, {shoulder.x, shoulder.y, shoulder.z}) < implant->getDiameter()))
      continue;
    const PromptAnswer answer = m_doc.prompts().show(
        {.text = QCoreApplication::translate("InsertImplant",
                                             "You are trying to place an implant that might "
                                             "intersect with the existing one. Continue?"),
         .title = QCoreApplication::translate("Message", "Warning"),
         .icon = QMessageBox::Warning,
         .buttons = QMessageBox::Yes | QMessageBox::No,
         .defaultButton = QMessageBox::NoButton});
    if (answer.button != QMessageBox::Yes) return nullptr;
  }
  JawAnatomy& anatomy = m_doc.anatomy();
  // The tooth is found by the rings of the chart, so a chart is made where none is shown. It is
  // fetched again afterwards and may still be missing, which ends below as having no free tooth
  // does.
  if (!anatomy.getDentalNotationWidget())
    anatomy.showJawWidgets(m_doc.session().currentJaw(), false);
  const oxaDentalNotationWidget* chart = anatomy.getDentalNotationWidget();
  const std::optional<ToothPosition> tooth = chart ? chart->nearestTooth(point) : std::nullopt;
  if (!tooth) return nullptr;
  // The implant takes the number of the nearest free tooth, and the plan and the template carry
  // it. Where the tooth nearest to the crossing holds an implant, that number is a neighbour's:
  // the user is told which and asked first.
  if (const ToothPosition site = nearestToothOfAll(*chart, point); site != *tooth) {
    const oxaDocument& model = m_doc.session().model();
    const PromptAnswer answer = m_doc.prompts().show(
        {.text = QCoreApplication::translate("InsertImplant",
                                             "Tooth %1, nearest to the crossing of the slices, "
                                             "holds an implant: the new implant will be numbered "
                                             "%2. Continue?")
                     .arg(undoToothNumber(model, site.quadrant, site.position))
                     .arg(undoToothNumber(model, tooth->quadrant, tooth->position)),
         .title = QCoreApplication::translate("Message", "Warning"),
         .icon = QMessageBox::Warning,
         .buttons = QMessageBox::Yes | QMessageBox::No,
         .defaultButton = QMessageBox::No});
    if (answer.button != QMessageBox::Yes) return nullptr;
  }

  oxaImplant* active = m_doc.selection().getActiveImplant();
  // An active implant is handed to the catalogue's insertion; without one the insertion works from
  // the tooth alone. Both get Standing::AtPoint, so that the implant stays at the crossing the
  // user chose and is not moved to a site in the bone.
  oxaImplant* implant = active
                            ? insertImplantFromCatalogue(active, tooth->quadrant, tooth->position,
                                                         point, Standing::AtPoint)
                            : insertImplantAtPosition(tooth->quadrant, tooth->position, true, false,
                                                      &point, Standing::AtPoint);
  // A returned implant is not enough: it must also be the one found at the tooth asked for, or it
  // is not activated.
  if (!implant || findImplantByPosition(tooth->quadrant, tooth->position) != implant)
    return nullptr;
  // As after the chart's insertion: the new implant is the one in hand, and the step's tools move
  // it.
  m_doc.selection().activateImplant(implant, false, false);
  if (m_doc.session().options().m_bShowDentalNotation)
    m_doc.workflow().prepareProcessStep(oxaGuiCommand::ImplantDentalNotation, false);
  // Back to the step's own command where the chart's preparation left it; entered again while
  // current, the step would drop its history, the placement's own undo step with it.
  if (m_doc.workflow().getCurrentGuiCommand() != oxaGuiCommand::Implants) {
    m_doc.executeCommand(oxaGuiCommand::Implants, kCommandOn, ON_nil_uuid,
                         oxaGuiCommand::NoGuiCommand, true, {});
  }
  // Judged last, when the implant has its place and the step is set. The warnings leave it where
  // it is, since the user chose the spot by hand.
  if (const QStringList warnings = standingWarnings(m_doc, *implant); !warnings.isEmpty()) {
    m_doc.prompts().warn(
        warnings.join(' ') +
            QCoreApplication::translate(
                "Message",
                " The implant stands where it was placed: judge it in the slice views, and "
                "shorten, narrow, tilt or move it with \"Modify implants\"."),
        QCoreApplication::translate("Message", "Implant placed by hand"));
  }
  return implant;
}

namespace {

// The axis along which the implant's own model is drawn; none for an empty model.
std::optional<Vec3d> modelAxisOf(const oxaImplant& implant) {
  // The size of the model along x, y and z is weighed against the implant's length and diameter to
  // tell which way it was drawn. An empty model is turned away first: VTK gives it inverted
  // bounds, whose extents would be negative.
  vtkPolyData* model = implant.mesh.getMesh();
  if (!model || model->GetNumberOfPoints() == 0) return std::nullopt;
  double bounds[6];
  model->GetBounds(bounds);
  return tooth_geometry::modelAxis(
      {bounds[1] - bounds[0], bounds[3] - bounds[2], bounds[5] - bounds[4]}, implant.getLength(),
      implant.getDiameter());
}

}  // namespace

// Where there is no bite plane the z axis stands in for its normal, so a direction is at hand
// before an arch is drawn. The jaw decides which way along the normal it points.
Vec3d ImplantPlanner::jawDirection() const {
  const auto plane = m_doc.anatomy().bitePlane();
  return tooth_geometry::insertionDirection(plane ? plane->normal : Vec3d(0, 0, 1),
                                            m_doc.session().isLowerJaw());
}

// Replaces the stored transform: the model's origin goes to the point, its axis along the
// direction, and its buccal side is then turned to the arch. An empty model gives false and
// changes nothing. No undo step is pushed here; that is left to the caller.
bool ImplantPlanner::placeImplant(oxaImplant& implant, const Point3d& point, const Vec3d& direction,
                                  bool showInViews) {
  const std::optional<Vec3d> modelAxis = modelAxisOf(implant);
  if (!modelAxis) return false;
  const Vec3d& axis = *modelAxis;

  // Read from right to left: the model is turned about its origin first and moved after. The
  // origin is not moved by the turn and so lands exactly on the point; in the other order the turn
  // would swing the moved implant away from it.
  const ON_Xform placement =
      ON_Xform::Translation(ON_3dVector(point[0], point[1], point[2])) *
      ON_Xform::Rotation(ON_3dVector(axis[0], axis[1], axis[2]),
                         ON_3dVector(direction[0], direction[1], direction[2]));

  // The side of the model meant to face the cheek, in the model's own coordinates: -y, or x for
  // one maker. It is set before getInitialOralBuccal, so that it holds where that call leaves it
  // as it is.
  ON_3dVector oralBuccal(0, -1, 0);
  if (implant.getCompany() == "Osstem") oralBuccal = {1, 0, 0};
  implant.getInitialOralBuccal(oralBuccal);
  getOxaUserData(&implant.mesh, "oxaImplant");
  setObjectUserDataXform(&implant.mesh, turnedToArch(placement, oralBuccal, point, direction));
  // The parameter hides the method of the same name, hence the "this->".
  if (showInViews) this->showInViews(implant);
  return true;
}

// Computes a transform and stores nothing. The placement comes back unchanged where there is no
// arch, where the arch gives no buccal direction, or where the implant's buccal side cannot be
// judged; orientToArch relies on that to see that nothing changed.
ON_Xform ImplantPlanner::turnedToArch(const ON_Xform& placement, const ON_3dVector& oralBuccal,
                                      const Point3d& point, const Vec3d& direction) const {
  const auto curve = m_doc.anatomy().getBiteSplineCurve(false);
  const auto buccal =
      curve ? tooth_geometry::buccalDirection(*curve, point, direction) : std::optional<Vec3d>();
  if (!buccal) return placement;
  // A vector, not a point: the placement turns it but does not move it.
  const ON_3dVector turned = placement * oralBuccal;
  // Must have length 1, or the subtraction below does not remove the whole part along the axis.
  // With (0, 0, 1) and a turned vector of (0.6, 0, 0.8), the product is 0.8 and (0.6, 0, 0)
  // remains.
  const ON_3dVector dir(direction[0], direction[1], direction[2]);
  // Only the part across the axis turns the implant about its axis.
  const ON_3dVector across = turned - ON_DotProduct(turned, dir) * dir;
  // Almost nothing remains where the buccal vector runs along the axis; it then tells no angle,
  // and a turn from it would be arbitrary.
  if (across.Length() <= 1e-9) return placement;
  // Multiplied from the left, so it acts on the implant as placed, in the coordinates of the case.
  // With the point as its centre it leaves the shoulder where it is.
  return ON_Xform::Rotation(across, ON_3dVector((*buccal)[0], (*buccal)[1], (*buccal)[2]),
                            ON_3dPoint(point[0], point[1], point[2])) *
         placement;
}

// Turns an implant that already stands somewhere: its shoulder and axis are read back from the
// stored transform instead of being passed in. It returns true just where the transform changed
// and the views were redrawn, and it pushes no undo step.
bool ImplantPlanner::orientToArch(oxaImplant& implant, const ON_3dVector& oralBuccal) {
  const std::optional<Vec3d> modelAxis = modelAxisOf(implant);
  if (!modelAxis) return false;
  const Vec3d& axis = *modelAxis;
  const ON_Xform placement = getObjectUserDataXform(&implant.mesh);
  const ON_3dPoint shoulder = placement * ON_3dPoint(0, 0, 0);
  ON_3dVector along = placement * ON_3dVector(axis[0], axis[1], axis[2]);
  // Gives turnedToArch the direction of length 1 that it needs; it fails for a transform that
  // shrinks the axis to nothing.
  if (!along.Unitize()) return false;
  const ON_Xform turned = turnedToArch(placement, oralBuccal, {shoulder.x, shoulder.y, shoulder.z},
                                       {along.x, along.y, along.z});
  // The comparison is exact, which suffices for a placement handed back untouched; a turn by a
  // tiny angle still counts as a change.
  if (turned == placement) return false;
  setObjectUserDataXform(&implant.mesh, turned);
  refreshInViews(implant);
  return true;
}

// The number is returned and the side goes out through the reference. Without an arch the curve is
// passed on as a null pointer, so toothAtPoint has to accept one.
int ImplantPlanner::getToothNumberAtPoint(const Point3d& point, const Vec3d& direction,
                                          int& side) const {
  const auto curve = m_doc.anatomy().getBiteSplineCurve(false);
  const auto found =
      tooth_geometry::toothAtPoint(curve.get(), m_doc.session().isLowerJaw(), point, direction);
  side = found.side;
  return found.number;
}

// Finds the place of a tooth as a fraction of the arch's length, and none without an arch.
std::optional<Point3d> ImplantPlanner::getToothPointOnSpline(int quadrant, int tooth) const {
  const auto curve = m_doc.anatomy().getBiteSplineCurve(false);
  if (!curve) return std::nullopt;
  const CArcLengthParametrisation lengths(*curve, 25);
  const double fraction = oxaDentalNotationWidget::archFractionOf({quadrant, tooth}, *curve);
  // The fraction has to be turned into a parameter first: a spline's parameter does not advance
  // evenly with its length, so used directly it would shift the teeth along the arch.
  const Vector at = curve->pointAt(lengths.getParameter(fraction));
  return Point3d(at[0], at[1], at[2]);
}

std::optional<Point3d> ImplantPlanner::getDefaultToothPoint(int quadrant, int tooth) const {
  const bool firstHalf = quadrant == 1 || quadrant == 4;
  const bool secondHalf = quadrant == 2 || quadrant == 3;
  // Numbers the places along the arch from 1 to 16: the first half runs from tooth 8 to tooth 1,
  // the second from 1 to 8. Quadrant 1, tooth 6 gives 3; quadrant 2, tooth 3 gives 11. Another
  // quadrant gives 1, and a tooth out of range is clamped to an end.
  const int slot = std::clamp(firstHalf ? 9 - tooth : secondHalf ? tooth + 8 : 1, 1, 16);
  // The same place on the current jaw's arch.
  const bool lower = m_doc.session().isLowerJaw();
  // Turns the place back into a tooth of the current jaw. Place 3 is tooth 6 of quadrant 1, or of
  // quadrant 4 in the lower jaw; place 11 is tooth 3 of quadrant 2 or 3.
  if (slot <= 8) return getToothPointOnSpline(lower ? 4 : 1, 9 - slot);
  return getToothPointOnSpline(lower ? 3 : 2, slot - 8);
}

// The master is kept as a uuid and looked up anew at each call, so one that has left the case
// gives null and not a stale pointer. Null also means that the parallel mode is off or has no
// master yet.
oxaImplant* ImplantPlanner::getParallelMaster() const {
  if (!parallelMode || parallelMaster == ON_nil_uuid) return nullptr;
  for (oxaImplant* implant : getImplants())
    if (implant->ModelObjectId() == parallelMaster) return implant;
  return nullptr;
}

namespace {

// The turn about the implant's shoulder that lays its prosthetic axis along the master's.
ON_Xform makeParallelTransform(const oxaImplant& implant, const oxaImplant& master) {
  const auto worldAxis = [](const oxaImplant& of) {
    // The axis comes from the abutment's sizes in the implant's own coordinates; the placement
    // then brings it into the case, where the axes of two implants can be compared.
    const Vec3d own = prostheticAxis(readAbutmentSizes(of));
    ON_3dVector axis = of.getPlacement() * ON_3dVector(own[0], own[1], own[2]);
    axis.Unitize();
    return axis;
  };
  const ON_3dPoint shoulder = implant.getPlacement() * ON_3dPoint(0, 0, 0);
  // Turning about the shoulder keeps it in place while the rest of the implant swings round it.
  return ON_Xform::Rotation(worldAxis(implant), worldAxis(master), shoulder);
}

}  // namespace

// Without a master, for the master itself, or where the version may not be changed, it returns
// false without a word. A locked implant or an invalid abutment is explained to the user, since
// the click then looks as if it should have worked.
bool ImplantPlanner::makeParallelToMaster(oxaImplant& implant) {
  oxaImplant* master = getParallelMaster();
  if (!master || master == &implant || !mayChangeVersion()) return false;
  const auto refuse = [this](const char* reason) {
    m_doc.prompts().show(
        {.text = QCoreApplication::translate("HelpWindow", reason),
         .title = QCoreApplication::translate("Dlg_SettingsCreateCaseAccept", "Make Parallel"),
         .buttons = QMessageBox::Ok});
    return false;
  };
  if (m_doc.objects().isPositionLocked(&implant.mesh)) {
    return refuse(
        "The prosthetical axis of this implant can not be set parallel. The implant is locked. "
        "Please unlock and click again.");
  }
  // Both implants need a valid abutment, because the axis of each is read from its abutment's
  // sizes.
  if (!implant.isAbutmentValid() || !master->isAbutmentValid())
    return refuse("The prosthetical axis of this implant can not be set parallel.");

  const ON_Xform before = getObjectUserDataXform(&implant.mesh);
  // The turn is given in the coordinates of the case, so it is multiplied from the left, onto the
  // placement the implant already has.
  const ON_Xform after = makeParallelTransform(implant, *master) * before;
  // This method does not write the new transform to the mesh itself: the move rests on the command
  // pushed here, which carries the transforms before and after.
  m_doc.workflow().pushUndoCommand(
      std::make_unique<oxaUndoXForm>(m_doc, implant.mesh.ModelObjectId(), before, after,
                                     QCoreApplication::translate("Undo", "make parallel")));
  // The master stays the implant in hand, so that the next click sets another one parallel.
  m_doc.selection().activateImplant(master, false, false);
  return true;
}

// Activates the implant just where it holds the tooth asked for. With no implant, or with one at
// another tooth, it returns early, and both the selection and the chart's command stay as the
// insertion left them.
void ImplantPlanner::insertImplantAtTooth(ToothPosition tooth, const Point3d& point) {
  oxaImplant* implant =
      insertImplantAtPosition(tooth.quadrant, tooth.position, true, false, &point);
  if (!implant || implant->quadrant != tooth.quadrant || implant->position != tooth.position)
    return;
  m_doc.selection().activateImplant(implant, true, false);
  // The chart's command is switched off last, once the new implant is the active one.
  m_doc.executeCommand(oxaGuiCommand::ImplantDentalNotation, kCommandOff);
}

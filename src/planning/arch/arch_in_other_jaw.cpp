#include "planning/arch/arch_in_other_jaw.h"

#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkParametricSpline.h>
#include <vtkPoints.h>

#include <QCoreApplication>
#include <algorithm>

#include "anatomy/arch_jaw.h"
#include "anatomy/jaw_split.h"
#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/views/view_subjects.h"
#include "volume/volume_data.h"

namespace {

// About one point for every 1.5 mm of an arch, where the split tells; a point among the cusps
// that interlock tells nothing.
constexpr int kAlongTheSplit = 100;
// Of the points in tooth, at least so many, and the one row's at least so many times the other's.
constexpr int kLeastTelling = 4;
constexpr int kRowsMajority = 2;

}  // namespace

std::vector<Point3d> archPoints(const IViewedArch& arch, int count) {
  std::vector<Point3d> points;
  const auto handles = arch.splineHandles();
  if (!handles) return points;
  vtkNew<vtkPoints> through;
  for (const Point3d& handle : *handles) through->InsertNextPoint(handle.data());
  vtkNew<vtkParametricSpline> spline;
  spline->SetPoints(through);
  for (int i = 0; i < count; ++i) {
    double u[3] = {count > 1 ? i / (count - 1.0) : 0.5, 0, 0}, at[3], derivatives[9];
    spline->Evaluate(u, at, derivatives);
    points.emplace_back(at[0], at[1], at[2]);
  }
  return points;
}

namespace {

// Whose tooth the arch's points lie in; none where too few lie in either row's. The rows are parted
// where crowns touch without the margin about the parting that the split keeps: where they
// interlock, one row's cusps stand among the other's, and an arch through them lies in both.
std::optional<ArchJaw> amongTheRows(const TeethRows& teeth, std::span<const Point3d> arch,
                                    bool upperCase) {
  const auto [own, other] = archAmongTheRows(teeth, arch, upperCase);
  if (own + other < kLeastTelling) return std::nullopt;
  if (other >= kRowsMajority * std::max(own, 1)) return ArchJaw::Other;
  if (own >= kRowsMajority * std::max(other, 1)) return ArchJaw::Own;
  return ArchJaw::CannotTell;
}

}  // namespace

ArchJaw archJaw(const CTarveluneDoc& doc, const RowsOfTeeth* rows) {
  const oxaVolumeData* volume = getVolumeData(doc.session().model());
  const IViewedArch& arch = doc.sliceViews().arch();
  if (!volume || !volume->getImageData() || !arch.splineHandles()) return ArchJaw::Own;
  const bool upperCase = doc.session().isUpperJaw();
  const std::vector<Point3d> points = archPoints(arch, kAlongTheSplit);
  const auto inTheRows =
      rows && rows->teeth ? amongTheRows(*rows->teeth, points, upperCase) : std::nullopt;
  if (rows && rows->split) {
    // Where the rows part is known, it tells, unless the tooth that the arch's points lie in
    // says otherwise: the surface may pass through a row's crowns where they interlock.
    if (const auto beyond = archBeyondTheSplit(*rows->split, points, upperCase)) {
      const ArchJaw jaw = *beyond ? ArchJaw::Other : ArchJaw::Own;
      const ArchJaw rowsSay = inTheRows.value_or(ArchJaw::CannotTell);
      if (rowsSay != ArchJaw::CannotTell && rowsSay != jaw) return ArchJaw::CannotTell;
      return jaw;
    }
  }
  if (inTheRows) return *inTheRows;
  // Where the rows are not told apart, or the arch keeps among the cusps, the crowns' enamel.
  return archInTheOtherJaw(*volume->getImageData(), archPoints(arch),
                           doc.session().options().m_nVolumeViewBoneLevel, upperCase)
                 .value_or(false)
             ? ArchJaw::Other
             : ArchJaw::Own;
}

QString archInTheOtherJawText(bool upperCase) {
  return upperCase ? QCoreApplication::translate(
                         "Message",
                         "The arch of the upper jaw runs through the crowns of the lower jaw: "
                         "draw it through the upper teeth.")
                   : QCoreApplication::translate(
                         "Message",
                         "The arch of the lower jaw runs through the crowns of the upper jaw: "
                         "draw it through the lower teeth.");
}

QString archJawUntoldText(bool upperCase) {
  return upperCase ? QCoreApplication::translate(
                         "Message",
                         "The CT does not tell whether the arch of the upper jaw runs through the "
                         "upper crowns or the lower ones: where the rows of teeth interlock they "
                         "touch. See in the slices that it runs through the upper teeth.")
                   : QCoreApplication::translate(
                         "Message",
                         "The CT does not tell whether the arch of the lower jaw runs through the "
                         "lower crowns or the upper ones: where the rows of teeth interlock they "
                         "touch. See in the slices that it runs through the lower teeth.");
}

#include "planning/arch/arch_in_other_jaw.h"

#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkParametricSpline.h>
#include <vtkPoints.h>

#include <QCoreApplication>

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

bool archLiesInTheOtherJaw(const CTarveluneDoc& doc, const JawSplit* split) {
  const oxaVolumeData* volume = getVolumeData(doc.session().model());
  const IViewedArch& arch = doc.sliceViews().arch();
  if (!volume || !volume->getImageData() || !arch.splineHandles()) return false;
  const bool upperCase = doc.session().isUpperJaw();
  // Where the rows part is known, it tells; the crowns' enamel where it is not, or where the arch
  // keeps to the cusps where the rows interlock.
  std::optional<bool> beyond;
  if (split) beyond = archBeyondTheSplit(*split, archPoints(arch, kAlongTheSplit), upperCase);
  if (!beyond)
    beyond = archInTheOtherJaw(*volume->getImageData(), archPoints(arch),
                               doc.session().options().m_nVolumeViewBoneLevel, upperCase);
  return beyond.value_or(false);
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

#include "planning/arch/arch_in_other_jaw.h"

#include <vtkImageData.h>
#include <vtkParametricSpline.h>

#include <QCoreApplication>

#include "anatomy/arch_jaw.h"
#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/views/view_subjects.h"
#include "volume/volume_data.h"

std::vector<Point3d> archPoints(vtkParametricSpline& spline, int count) {
  std::vector<Point3d> points;
  for (int i = 0; i < count; ++i) {
    double u[3] = {count > 1 ? i / (count - 1.0) : 0.5, 0, 0}, at[3], derivatives[9];
    spline.Evaluate(u, at, derivatives);
    points.emplace_back(at[0], at[1], at[2]);
  }
  return points;
}

bool archLiesInTheOtherJaw(const CTarveluneDoc& doc) {
  const oxaVolumeData* volume = getVolumeData(doc.session().model());
  vtkParametricSpline* spline = doc.sliceViews().arch().occlusionSpline();
  if (!volume || !volume->getImageData() || !spline) return false;
  const std::vector<Point3d> points = archPoints(*spline);
  return archInTheOtherJaw(*volume->getImageData(), points,
                           doc.session().options().m_nVolumeViewBoneLevel,
                           doc.session().isUpperJaw())
      .value_or(false);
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

/*
 * Copies NURBS curves between the archive and the kernel, and wraps an archive curve so that the
 * kernel can evaluate it in place. Copying moves homogeneous control points across and allows for
 * the different number of knots that the two sides keep. The wrapper holds only a reference and
 * asks the archive's curve anew at each evaluation.
 */
#include "kernel/nurbs/foreign/archive_curves.h"

#include "kernel/archive/curves.h"
#include "kernel/base/log.h"
#include "kernel/nurbs/reshape/sub_curve.h"

using iTorv::NurbsSurf;

namespace {

Vec3d vectorOf(const auto& xyz) { return {xyz.x, xyz.y, xyz.z}; }

class CRhinoCurveInterface : public C3DCurveInterface {
 public:
  explicit CRhinoCurveInterface(const ON_Curve& curve) : m_curve(curve) {}

  std::array<double, 2> getRange() const override {
    // The order matters: ciCurve takes a start greater than the end for a piece across a seam.
    return {m_curve.Domain().t0, m_curve.Domain().t1};
  }

  std::array<Vec3d, 3> evaluate(int /*order*/, double t) const override {
    const ON_Curve::Derivatives d = m_curve.Ev2Der(t);
    return {vectorOf(d.point), vectorOf(d.first), vectorOf(d.second)};
  }

 private:
  const ON_Curve& m_curve;
};

}  // namespace

std::unique_ptr<NurbsSurf> onNurbsCurveToNurbsCurve(const ON_NurbsCurve* curve) {
  if (!curve || !curve->IsValid()) return nullptr;
  const knots k(Vector(curve->m_knot), curve->CVCount() - 1, curve->Degree());
  if (!k.healthy()) return nullptr;
  auto converted = std::make_unique<NurbsSurf>(k);
  for (int i = 0; i < curve->CVCount(); ++i) {
    const ON_4dPoint& cv = curve->m_cv[i];
    converted->ctrlPt(i) = {cv.x, cv.y, curve->m_dim > 2 ? cv.z : 0, curve->m_is_rat ? cv.w : 1};
  }
  logfile::dumpGeometry("nurbslog.out", converted.get(), std::ios::app);
  return converted;
}

std::unique_ptr<ON_NurbsCurve> nurbsCurveToOnCurve(const NurbsSurf* curve, bool spaceCurve) {
  const std::unique_ptr<NurbsSurf> open = curve ? openCyclicCurve(*curve) : nullptr;
  if (!open) return nullptr;
  // The opened copy is turned before its points and knots are read, as these alone carry the
  // direction into the archive.
  if (curve->isReversedU()) open->reverseDir(kDirU);

  const bool rational = open->rational();
  auto converted = std::make_unique<ON_NurbsCurve>(spaceCurve ? 3 : 2, rational,
                                                   open->getDegreeU() + 1, open->getNumCtrlPtsU());
  for (int i = 0; i < converted->CVCount(); ++i) {
    const iTorv::HomPoint& point = open->ctrlPt(i);
    converted->m_cv[i] = {point[0], point[1], spaceCurve ? point[2] : 0, rational ? point[3] : 1};
  }
  // The kernel keeps one more knot at each end. A cubic with 4 control points has 8 knots here and
  // 6 in the archive, whose knots 0 to 5 are the kernel's 1 to 6.
  for (int j = 0; j < std::ssize(converted->m_knot); ++j)
    converted->m_knot[j] = open->uKnots()[j + 1];
  return converted;
}

std::unique_ptr<ciCurve> onTrimToCons(const ON_Curve& curve) {
  return std::make_unique<ciCurve>(std::make_unique<CRhinoCurveInterface>(curve));
}

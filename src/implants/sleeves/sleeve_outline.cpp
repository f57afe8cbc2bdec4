// The outline of a sleeve's support, as the template's design draws it around the sleeve.

#include <algorithm>
#include <cmath>
#include <vector>

#include "implants/sleeves/sleeve_definition.h"
#include "kernel/nurbs/spline/polylines.h"

// Null whenever problem() reports anything, so the arithmetic below only sees a definition that
// passed it. The section lies in the plane y = 0, x as radius and z as height: first the two outer
// corners going up, then the inner ones going down.
std::unique_ptr<iTorv::NurbsSurf> CSleeveDefinition::getSurface() const {
  if (!problem().empty()) return nullptr;
  const double holeR = number("holeR");
  const double bodyR = number("bodyR");
  double L = number("L");
  const double H = number("H");
  const double rimR = number("rimR");
  const double topEx = number("topEx");
  const double apexEx = number("apexEx");
  const double xOnRimFacets = number("xOnRimFacets");
  const double xOnBodyFacets = number("xOnBodyFacets");
  const int numRimFacets = static_cast<int>(number("numRimFacets"));

  const double h = printSleeveHousing() ? number("rimHeight") : 0;
  const double wall = bodyR - holeR;
  const double halfWall = wall * 0.5;
  enum Shape { kPlain, kTulip, kRim };
  Shape shape = kRim;
  double A = rimR;
  // The tulip test comes first, so it wins over a missing rim and over a rim on top. With a rim on
  // top A stays at rimR, but the outline ends h lower.
  if (number("isTulip") == 1) {
    shape = kTulip;
  } else if (h <= 0) {
    shape = kPlain;
    A = bodyR;
  } else if (isRimOnTop()) {
    shape = kPlain;
    L -= h;
  }
  // For a bodyR of 2.5 and a larger facet distance of 2.3 the margin is 0.24; a holeR of 1.5 then
  // gives D = 1.12. The floor of 0.5 keeps both radii positive.
  const double margin =
      numRimFacets < 1 ? 0 : std::abs(bodyR - std::max(xOnBodyFacets, xOnRimFacets)) * 1.2;
  const double D = std::max(holeR - 0.02 - margin - 0.12, 0.5);
  const double E = std::max((numRimFacets > 0 ? xOnRimFacets : rimR) - 0.02 - margin, 0.5);

  std::vector<Point3d> corners = {{halfWall + bodyR + apexEx * 1.05, 0, H},
                                  {A + halfWall + topEx * 1.05, 0, H + L + 0.001}};
  const auto add = [&](double radius, double height) { corners.push_back({radius, 0, height}); };
  switch (shape) {
    case kPlain:
      add(D, H + L + 0.001);
      add(D, H);
      break;
    case kTulip:
      add(E, H + L + 0.001);
      add(D, H + L - h - 0.001);
      add(D, H);
      break;
    case kRim:
      add(E, H + L + 0.001);
      add(E, H + L - h + 0.001);
      add(D, H + L - h + 0.001);
      add(D, H);
      break;
  }
  if (catchesSleeveBelow()) {
    const double lip = std::max(wall * 0.8, 0.3);
    const double inner = D - 0.02;
    add(inner - lip, H + 0.02);
    add(inner - lip * 0.375, H - 0.5);
  }
  return makeNurbsPolyline(corners, true);
}

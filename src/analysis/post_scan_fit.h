#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "kernel/archive/xform.h"
#include "kernel/mesh/flat_mesh.h"

/// The surface of a scan abutment that the post-operative scan shows, by its maker's rule, and
/// how many turns about the implant's axis are tried before it is fitted.
struct ScanAbutmentGeometry {
  double diameter = 0;
  double secondDiameter = 0;
  double height = 0;
  double offset = 0;  ///< Of its foot above the implant's shoulder, mm.
  bool openEnds = false;
  int rotations = 1;
  /// The height that the report gives: its top above the shoulder.
  double reportedHeight() const { return offset + height; }
};

/// The geometry for an implant of that company (a name containing "Astra" before one containing
/// "Straumann", then the sample catalogue's "Sample") and diameter; only a narrow Astra implant
/// heeds whether the user calls its scan abutment cylindrical (`cylindrical` not 0). None for any
/// other maker.
std::optional<ScanAbutmentGeometry> scanAbutmentGeometryOf(const std::string& company,
                                                           double diameter, int cylindrical);

/// A scan abutment that the post scan shows.
struct FoundScanAbutment {
  /// The implant's realised placement: the planned one moved as the abutment moved.
  ON_Xform realised;
  CFlatMesh abutment;  ///< At its fitted place, in case coordinates.
  int rotation = 0;    ///< The turn about the axis, of `rotations`, that fitted best.
};

/// Fits the abutment's surface (in the implant's frame) onto the post scan (in case coordinates,
/// its facet hash built): a rough fit from each of the turns about the implant's axis, then a fine
/// fit from the best of them. The console gets each rough fit that counts. None unless the fine
/// fit holds: a rough phase alone is no result. `betweenTurns` runs before each rough fit.
std::optional<FoundScanAbutment> findScanAbutment(const CFlatMesh& scan, const ON_Xform& planned,
                                                  const CFlatMesh& abutment, int rotations,
                                                  std::ostream& console,
                                                  const std::function<void()>& betweenTurns = {});

/// The implant's placement moved onto the implant-shaped part of the model scan (in case
/// coordinates) that its axis passes through: the first piece of the scan that the axis line meets
/// exactly twice. None when no piece is met so, or the fit does not hold.
std::optional<ON_Xform> fitImplantOnModel(const CFlatMesh& model, const ON_Xform& placement,
                                          double length, double diameter, std::ostream& console);

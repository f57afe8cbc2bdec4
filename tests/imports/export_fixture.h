#pragma once

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "kernel/archive/xform.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"

namespace test {

struct ImplantShape {
  double radius;  ///< Of the body below the platform; the collar is 0.3 mm wider.
  double length;
  double platformDepth;
};

/// An implant standing along +z with its coronal end at the origin: a collar down to the platform,
/// the narrower body below it, and the connection's bore whose floor lies at the platform.
inline CFlatMesh implantMesh(const ImplantShape& shape) {
  const double bore = shape.radius * 0.4;
  return revolvedMesh({{0, -shape.length},
                       {shape.radius, -shape.length},
                       {shape.radius, -shape.platformDepth},
                       {shape.radius + 0.3, -shape.platformDepth},
                       {shape.radius + 0.3, 0},
                       {bore, 0},
                       {bore, -shape.platformDepth},
                       {0, -shape.platformDepth}},
                      72);
}

/// The implant moved by `placement`, which carries its coronal end and axis.
inline CFlatMesh placedImplantMesh(const ImplantShape& shape, const ON_Xform& placement) {
  CFlatMesh mesh = implantMesh(shape);
  for (int i = 0; i < mesh.getNumberOfVertices(); ++i) {
    const Point3f p = mesh.getVertex(i);
    const ON_3dPoint q = placement * ON_3dPoint(p.x(), p.y(), p.z());
    mesh.setVertex(i, Point3f(q.x, q.y, q.z));
  }
  return mesh;
}

/// Where the fixture's implant of tooth 36 stands: tilted by 10 degrees, 1.5 mm to its platform.
inline const ImplantShape kVendorImplant{2.0, 10, 1.5};
inline ON_Xform vendorImplantPlacement() {
  return ON_Xform::Translation({10.5, -20, 3}) *
         ON_Xform::Rotation(10 * std::numbers::pi / 180, {1, 0, 0});
}

inline void writeStl(const std::filesystem::path& path, const CFlatMesh& mesh) {
  std::filesystem::create_directories(path.parent_path());
  if (!mesh.writeBinaryStl(path)) throw std::runtime_error("cannot write " + path.string());
}

inline std::string canalXml(int count, double startX, double stepX) {
  std::string xml = "<Canal><Diameter>2.5</Diameter><Coordinates>\n";
  for (int i = 0; i < count; ++i) {
    xml += "  <Coordinate><X>" + std::to_string(startX + i * stepX) + "</X><Y>" +
           std::to_string(-20 + i * 0.5) + "</Y><Z>" + std::to_string(-10 - i * 0.1) +
           "</Z></Coordinate>\n";
  }
  return xml + "</Coordinates></Canal>\n";
}

/// A vendor's export: a pretty-printed manifest with a byte-order mark in a nested folder, two jaw
/// boxes, a crown, an implant, two canals of 30 and 20 points, and decoys that a loose name
/// match would take.
inline void writeVendorExport(const std::filesystem::path& root,
                              const std::string& implantExtra = {}) {
  writeStl(root / "data/jaws/maxilla.stl", test::boxMesh({-30, -30, 10}, {30, 20, 25}));
  writeStl(root / "data/jaws/mandible.stl", test::boxMesh({-32, -28, -25}, {32, 22, -8}));
  writeStl(root / "data/crowns/1.stl", test::boxMesh({0, 0, 0}, {8, 8, 7}));
  writeStl(root / "data/crowns/11.stl", test::boxMesh({0, 0, 0}, {1, 1, 1}));
  writeStl(root / "data/implants/IMPLANT36.STL",
           placedImplantMesh(kVendorImplant, vendorImplantPlacement()));
  writeStl(root / "Export.xml.d/decoy.stl", test::boxMesh({0, 0, 0}, {1, 1, 1}));
  std::string xml =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<VendorExport>\n"
      "  <Volume>\n    <CoordinateSystem>\n";
  for (const char* key : {"M11", "M22", "M33"})
    xml += std::string("      <") + key + ">1</" + key + ">\n";
  xml +=
      "      <DX>0</DX><DY>0</DY><DZ>0</DZ>\n    </CoordinateSystem>\n    <Analyses>\n"
      "    <Analysis>\n      <Models>\n"
      "        <Model><Type>Maxilla</Type><File>maxilla.stl</File></Model>\n"
      "        <Model><Type>Mandible</Type><File>jaws/mandible.stl</File></Model>\n"
      "      </Models>\n      <Implants>\n        <Implant>\n"
      "          <ManufacturerName>Kastrel medical</ManufacturerName>\n"
      "          <BrandName>Tolva</BrandName>\n"
      "          <ModelName>  Tolva4.0x10\t</ModelName>\n"
      "          <ToothNumber>36</ToothNumber>\n"
      "          <Position><X>10.5</X><Y>-20</Y><Z> 3 </Z></Position>\n"
      "          <Orientation><X>0</X><Y>0</Y><Z>1</Z></Orientation>\n"
      "          <Length>10</Length><CoronalDiameter>4</CoronalDiameter>\n"
      "          <ApicalDiameter>2.002</ApicalDiameter>\n"
      "          <File>IMPLANT36.STL</File>\n" +
      implantExtra +
      "        </Implant>\n      </Implants>\n      <Crowns>\n"
      "        <Crown><ToothNumber>11</ToothNumber><File>1.stl</File></Crown>\n"
      "      </Crowns>\n      <Canals>\n" +
      canalXml(30, 20, -0.5) + canalXml(20, -20, 0.5) +
      "      </Canals>\n    </Analysis>\n    </Analyses>\n  </Volume>\n</VendorExport>\n";
  writeBytes(root / "data/Export.xml", xml);
}

}  // namespace test

// Writes the made-up tooth library of the digital wax-up as a 3dm model: the arch as a NURBS curve
// and a mesh for each tooth, which names its tooth and its place on the arch in "ToothParams". It
// is drawn from the phantom's crowns, no maker's library, and not for clinical use.
//
// Usage: tooth_library FILE
#include <iostream>
#include <locale>
#include <sstream>
#include <string>

#include "kernel/archive/curves.h"
#include "kernel/archive/mesh.h"
#include "kernel/archive/model.h"
#include "tools/phantom/tooth_library.h"

namespace {

std::shared_ptr<ON_NurbsCurve> archCurve(const phantom::ToothLibrary& library) {
  const int count = static_cast<int>(library.arch.size());
  auto curve = std::make_shared<ON_NurbsCurve>(3, false, 2, count);
  for (int i = 0; i < count; ++i) {
    const auto& p = library.arch[i];
    curve->m_cv[i] = {p[0], p[1], p[2], 1};
    curve->m_knot[i] = library.start + i * library.step;
  }
  return curve;
}

std::shared_ptr<ON_Mesh> toothMesh(const phantom::ToothModel& tooth) {
  auto mesh = std::make_shared<ON_Mesh>();
  for (const auto& v : tooth.crown.vertices) mesh->m_V.emplace_back(v[0], v[1], v[2]);
  for (const auto& t : tooth.crown.triangles) mesh->m_F.emplace_back(t[0], t[1], t[2]);
  // As a library's own writer puts them: blanks between, two line feeds after, six digits.
  std::ostringstream params;
  params.imbue(std::locale::classic());
  params << tooth.quadrant << ' ' << tooth.position << ' ' << tooth.along << "\n\n";
  const std::string text = params.str();
  mesh->SetUserString(u"ToothParams", std::u16string(text.begin(), text.end()));
  return mesh;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tooth_library FILE\n";
    return 2;
  }
  const phantom::ToothLibrary library = phantom::makeToothLibrary();
  ONX_Model model;
  model.AddLayer(u"Teeth");
  model.AddObject(archCurve(library), 0, u"Arch");
  for (const phantom::ToothModel& tooth : library.teeth) {
    model.AddObject(toothMesh(tooth), 0,
                    u"Tooth " + std::u16string(1, char16_t('0' + tooth.quadrant)) +
                        char16_t('0' + tooth.position));
  }
  ON_TextLog log(std::cerr);
  if (!model.Write(std::filesystem::path(argv[1]), "Made-up tooth library, not for clinical use",
                   &log)) {
    std::cerr << "tooth_library: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}

/*
 * Finds the catalogue abutment that an implant carries and moves its mesh along the implant's axis
 * to where the maker's rules seat it. The order code leads to the database's geometry, whose
 * colour and axis texts are noted in the implant; the company's name then selects how the shift is
 * found: by measuring against the implant, from a catalogue text, or from the diameter and order
 * code. The colour has to be noted before the shift is worked out, since one maker's rule replaces
 * it.
 */
#include "implants/catalogue_abutment.h"

#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "casefile/meshes/mesh_conversions.h"
#include "catalogue/database/database.h"
#include "implants/catalogue_text.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/scanbodies/scan_body_seat.h"
#include "kernel/mesh/flat_mesh.h"
#include "support/prompts/user_prompts.h"
#include "support/texts/strings.h"

namespace {

// Diameters are parsed from text and so are compared with a tolerance; a difference of 0.001 or
// more makes another size.
bool near(double a, double b) { return std::abs(a - b) < 0.001; }

// An empty part is found in every text, so without the first test an empty code in the settings
// would match every implant.
bool contains(const std::string& text, const std::string& part) {
  return !part.empty() && text.find(part) != std::string::npos;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return !prefix.empty() && text.starts_with(prefix);
}

// The filter writes a new mesh and leaves the one passed in unmoved.
vtkSmartPointer<vtkPolyData> shifted(vtkPolyData* mesh, double z) {
  auto transform = vtkSmartPointer<vtkTransform>::New();
  transform->Translate(0, 0, z);
  auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
  filter->SetTransform(transform);
  filter->SetInputData(mesh);
  filter->Update();
  return filter->GetOutput();
}

/// The shift of the maker "Pif", which also sets the abutment's colour by the implant's diameter.
double pifSeating(oxaImplant& implant, const std::string& abutmentCode,
                  const PifAbutmentCodes& codes) {
  const std::string orderCode = implant.getOrderCode();
  const bool ofAnUncolouredLine = std::ranges::any_of(
      codes.implantLines, [&](const std::string& line) { return contains(orderCode, line); });
  double z = 0;
  if (ofAnUncolouredLine) {
    implant.setAbutmentColorText({});
  } else {
    const double diameter = implant.getDiameter();
    const bool firstFamily = startsWith(orderCode, codes.firstFamilyPrefix);
    // At 3.75 the first family gets 0.4 and other codes 0.05. At 4.2 both get 0.4. A scan abutment
    // on the first family adds 0.05, which makes 0.45.
    if (near(diameter, 3.75) || near(diameter, 4.2)) {
      z = 0.4;
      if (!firstFamily && near(diameter, 3.75)) {
        z = 0.05;
      } else if (firstFamily && std::ranges::find(codes.scanAbutments, abutmentCode) !=
                                    codes.scanAbutments.end()) {
        z += 0.05;
      }
      implant.setAbutmentColorText("128,0,128");
    } else if (near(diameter, 5) || near(diameter, 6)) {
      implant.setAbutmentColorText("34,139,34");
      z = 0.4;
    } else if (near(diameter, 3.3)) {
      implant.setAbutmentColorText("248,228,23");
    }
  }
  // Comes last because it overrides the shift found above, while the colour set there stays.
  if (startsWith(orderCode, codes.secondFamilyPrefix)) z = 0;
  return z;
}

/// Micrometres in the series' resource catalogue; 0, with a message, when it lists none.
double thommenSeating(const oxaImplant& implant, const ImplantEnvironment& environment) {
  const QString text = environment.getCatalogText(
      "Thommen " + QString::fromStdString(implant.getSeries()), "zAbutmentOffset");
  if (text.isEmpty()) {
    environment.show(Prompt{
        .text = QCoreApplication::translate(
            "AbutmentWidget", "unexpected : zAbutmentOffset Attribute for Thommen not found")});
    return 0;
  }
  // A text of "400" gives 0.4. One that is not a whole number gives 0, without the message.
  return text.trimmed().toInt() / 1000.0;
}

}  // namespace

std::string catalogueAbutmentCode(const oxaImplant& implant) {
  std::string code = implant.getOrderCodeAbutment();
  if (code.empty()) {
    const auto parts = splitString(implant.getAbutment(), ";", true);
    if (parts.size() == 2) code = parts[1];
  }
  return code;
}

vtkSmartPointer<vtkPolyData> getAbutmentCatalogueData(oxaImplant* implant, double& zOffset) {
  zOffset = 0;
  if (!implant) return nullptr;
  const std::string code = catalogueAbutmentCode(*implant);
  const ImplantEnvironment& environment = ImplantEnvironment::current();
  db::IDatabase* database = environment.database();
  if (code.empty() || !database) return nullptr;

  const auto geometry = database->getAbutmentGeometry(implant->getCompany(), code);
  if (!geometry) return nullptr;
  // Both texts are noted before the mesh is checked, so an abutment without a model still leaves
  // its colour and axis in the implant.
  implant->setAbutmentColorText(geometry->color);
  implant->setAbutmentAxisText(geometry->axis);
  vtkSmartPointer<vtkPolyData> mesh = geometry->model;
  if (!mesh) return nullptr;

  const CatalogueText company(implant->getCompany());
  double z = 0;
  if (company.is("Futur Implant", "Zimmer")) {
    // The abutment goes down by its gap above the implant's top, or up by its overlap.
    const auto flat = polyDataToFlatMesh(mesh);
    z = flat ? -compareMeshWithImplantAlongAxis(flat.get(), *implant) : 0;
  } else if (company.is("Thommen Medical")) {
    z = thommenSeating(*implant, environment);
  } else if (company.is("Pif")) {
    z = pifSeating(*implant, code, environment.pifAbutmentCodes);
  }
  // Without a shift the mesh object of the database's geometry is returned itself, not a copy.
  if (z != 0) mesh = shifted(mesh, z);
  zOffset = z;
  return mesh;
}

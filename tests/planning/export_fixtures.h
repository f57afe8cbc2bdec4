#pragma once

// Case 4711 with its template, guide and implant, for the tests of what leaves for production.

#include <gmock/gmock.h>

#include <vtkAppendPolyData.h>
#include <vtkPolyData.h>
#include <vtkSTLReader.h>
#include <vtkSTLWriter.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>
#include <QDir>
#include <algorithm>
#include <memory>

#include "anatomy/nerves/nerve.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "export/stl/component_stl.h"
#include "export/stl/printer_export.h"
#include "export/stl/template_files.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/export/exports.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/import_placement.h"
#include "planning/stent/template_workflow.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/step_approval.h"
#include "storage/new_case.h"
#include "tests/casefile/samples.h"
#include "tests/support/case_store.h"
#include "tests/support/fake_shell.h"
#include "tests/support/phantom_data.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_files.h"
#include "volume/volume_data.h"

namespace test {

struct Window : IWindowShell {
  QWidget* widget() const override { return nullptr; }
};

inline vtkSmartPointer<vtkPolyData> readStl(const QString& path) {
  auto reader = vtkSmartPointer<vtkSTLReader>::New();
  reader->SetFileName(path.toUtf8().constData());
  reader->Update();
  return reader->GetOutput();
}

// Placements that do not commute, as a scan and a template turned about different axes have.
inline const ON_Xform kModelPlacement =
    ON_Xform::Translation({6, -14, -8}) * ON_Xform::Rotation(0.4, {0.3, -0.2, 1}, {0, 0, 0});
inline const ON_Xform kStentPlacement =
    ON_Xform::Translation({-3, 2, 11}) * ON_Xform::Rotation(-0.7, {1, 0.5, 0}, {0, 0, 0});
inline const ON_Xform kGuidePlacement = ON_Xform::Rotation(1.1, {0, 1, 0}, {2, 0, 0});

// A closed ball of our own stands for the computed template: it is built where it seats on the scan
// (in the scan's own coordinates) and stored in its own, as the case keeps a placed template.
inline vtkSmartPointer<vtkPolyData> ballStoredUnder(const ON_Xform& placement,
                                                    const double centre[3]) {
  auto ball = vtkSmartPointer<vtkSphereSource>::New();
  ball->SetCenter(centre[0], centre[1], centre[2]);
  ball->SetRadius(2.5);
  ball->SetThetaResolution(24);
  ball->SetPhiResolution(16);
  // own = P^-1 * model: the ball in the case is P * own = model * ball.
  const ON_Xform own = placement.Inverse() * kModelPlacement;
  auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
  auto transform = vtkSmartPointer<vtkTransform>::New();
  transform->SetMatrix(own.data());
  filter->SetInputConnection(ball->GetOutputPort());
  filter->SetTransform(transform);
  filter->Update();
  return filter->GetOutput();
}

// Two balls through each other, stored as `ballStoredUnder` stores one: no solid in any
// coordinates.
inline vtkSmartPointer<vtkPolyData> crossingBallsUnder(const ON_Xform& placement,
                                                       const double centre[3]) {
  auto both = vtkSmartPointer<vtkAppendPolyData>::New();
  both->AddInputData(ballStoredUnder(placement, centre));
  const double beside[3] = {centre[0] + 1, centre[1], centre[2]};
  both->AddInputData(ballStoredUnder(placement, beside));
  both->Update();
  return both->GetOutput();
}

inline std::array<double, 3> centreOf(vtkPolyData* mesh) {
  double bounds[6];
  mesh->GetBounds(bounds);
  return {(bounds[0] + bounds[1]) / 2, (bounds[2] + bounds[3]) / 2, (bounds[4] + bounds[5]) / 2};
}

inline double distance(const std::array<double, 3>& a, const double* b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

inline const ON_Xform kImplantPlacement =
    ON_Xform::Translation({4, -9, 13}) * ON_Xform::Rotation(0.9, {1, 0.3, 0.2}, {0, 0, 0});

/// Case 4711 of the lower jaw, saved: a volume, the model scan, the template and the guide; then
/// an implant 36, placed about yet another axis, that the template is taken to guide.
class TemplateExport : public testing::Test {
 protected:
  TemplateExport() {
    shell->store = qPath(folder.path());
    test::makeCasesThrough(doc, shell);
    doc.account().settings.cf602Flag = true;
    doc.surroundings().window = &window;
    const auto volume = std::make_shared<oxaVolumeData>();
    volume->createLinearTestVolume({20, 20, 20}, 100, {0, 0, 0});
    model.addObject(volume);

    const CFlatMesh scanMesh = meshOf(phantom::makeScan({.triangles = 4000}));
    scan = meshToPolyData(&scanMesh);
    writeOriginal();
    scan->GetPoint(0, seat);
    scan->GetPoint(scan->GetNumberOfPoints() / 2, guideSeat);
    place(addMesh(model, "CommonLJ"), scan, kModelPlacement);
    oxaPolyData* stent = addMesh(model, "StentLJ");
    place(stent, ballStoredUnder(kStentPlacement, seat), kStentPlacement);
    // It stands for a template that the program computed.
    setAttribute(stent, QStringLiteral("stand-in"), kComputedFromKey);
    place(addMesh(model, "RGuideLJ"), ballStoredUnder(kGuidePlacement, guideSeat), kGuidePlacement);
    session.SetModifiedFlag(true);
    doc.executeCommand(oxaGuiCommand::CreateCase);
    EXPECT_TRUE(doc.storage().hasCaseId());
    EXPECT_EQ(session.getCaseID(), "4711");
    addImplant36();
  }

  void addImplant36() {
    const auto implant = std::make_shared<oxaImplant>(3, 6);
    getOxaUserData(&implant->mesh);
    setObjectUserDataXform(&implant->mesh, kImplantPlacement);
    implant->setDiameterText("4.0");
    implant->setLengthText("10");
    implant->setSleeveSizes({.length = 5, .distance = 9, .innerRadius = 1.2, .thickness = 0.5});
    model.addObject(implant);
  }

  static void place(oxaPolyData* object, vtkPolyData* mesh, const ON_Xform& placement) {
    object->setPolyData(mesh);
    setObjectUserDataXform(object, placement);
  }

  void writeOriginal() {
    auto writer = vtkSmartPointer<vtkSTLWriter>::New();
    writer->SetInputData(scan);
    writer->SetFileName(original.toUtf8().constData());
    writer->Write();
  }

  const ON_Layer& version() { return *model.getCurrentVersionLayer(); }

  ScratchFolder folder;
  const QString original = qPath(folder / "scan-original.stl");
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  ScriptedPrompts prompts;
  Window window;
  CTarveluneDoc doc{prompts};
  CaseSession& session = doc.session();
  oxaDocument& model = session.model();
  vtkSmartPointer<vtkPolyData> scan;
  double seat[3] = {};
  double guideSeat[3] = {};
};

/// The planning export of the same case.
class PlanningExport : public TemplateExport {
 protected:
  /// The one export folder written below `chosen`, and the export's name.
  std::pair<QString, QString> exported(const QString& chosen) {
    const QStringList found = QDir(chosen).entryList({"Export-4711-*"}, QDir::Dirs);
    EXPECT_EQ(found.size(), 1);
    const QString name = QStringLiteral("4711-#V%1").arg(session.getActiveVersionIndex());
    return {chosen + '/' + found.value(0), name};
  }

  /// Gives the planned implant an abutment of two segments, 2 and 4 mm long and 3 mm wide, the
  /// upper one tilted by `angle` degrees about the implant's x axis, and exports the planning.
  /// The export folder and the export's name.
  std::pair<QString, QString> exportWithAbutment(double angle) {
    oxaImplant& planned = *getImplants(model, Scope::CurrentVersion).front();
    EXPECT_TRUE(planned.setLength1Abutment(2) && planned.setLength2Abutment(4) &&
                planned.setDiamAbutment(3));
    planned.setAngleAbutment(angle);
    prompts.files = {{qPath(folder.path())}};
    EXPECT_TRUE(doc.exports().exportStentStl(false));
    return exported(qPath(folder.path()));
  }
};

/// The largest of `off` over the file's points, once `toLocal` takes them into the implant's frame:
/// `off` gets a point's height, its distance from the z axis, and whether it lies at an end.
template <class Off>
double worstOff(vtkPolyData* mesh, const ON_Xform& toLocal, double h1, double h2, const Off& off) {
  double worst = 0;
  for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
    double p[3];
    mesh->GetPoint(i, p);
    const ON_3dPoint local = toLocal * ON_3dPoint(p[0], p[1], p[2]);
    const double along = std::max({0.0, std::min(h1, h2) - local.z, local.z - std::max(h1, h2)});
    const bool atEnd = std::abs(local.z - h1) < 1e-3 || std::abs(local.z - h2) < 1e-3;
    worst = std::max({worst, along, off(local.z, std::hypot(local.x, local.y), atEnd)});
  }
  return worst;
}

// The distance from the frustum about the local z axis between the heights, with radius r1 at h1
// and r2 at h2.
inline double offFrustum(vtkPolyData* mesh, const ON_Xform& toLocal, double h1, double h2,
                         double r1, double r2) {
  return worstOff(mesh, toLocal, h1, h2, [&](double z, double radius, bool atEnd) {
    const double t = std::clamp((z - h1) / (h2 - h1), 0.0, 1.0);
    // Caps reach in to the axis: inside the radius at an end is on the surface too.
    return atEnd ? std::max(0.0, radius - (r1 + t * (r2 - r1)))
                 : std::abs(radius - (r1 + t * (r2 - r1)));
  });
}

// The same for the ring between radii r1 and r2 from h1 to h2: its walls and its two ends.
inline double offRing(vtkPolyData* mesh, const ON_Xform& toLocal, double h1, double h2, double r1,
                      double r2) {
  return worstOff(mesh, toLocal, h1, h2, [&](double, double radius, bool atEnd) {
    return atEnd ? std::max({0.0, r1 - radius, radius - r2})
                 : std::min(std::abs(radius - r1), std::abs(radius - r2));
  });
}

}  // namespace test

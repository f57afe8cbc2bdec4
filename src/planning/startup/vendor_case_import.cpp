#include "planning/startup/vendor_case_import.h"

#include <vtkPolyData.h>

#include <QCoreApplication>

#include "anatomy/nerves/nerve.h"
#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/user_strings.h"
#include "imports/vendor/vendor_case.h"
#include "imports/vendor/wendelholm_data.h"
#include "kernel/base/log.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/array_attributes.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/display/display_state.h"
#include "planning/objects/case_objects.h"
#include "planning/startup/vendor_implants.h"
#include "planning/tarvelune_doc.h"
#include "support/prompts/user_prompts.h"

namespace {

QString tr(const char* text) { return QCoreApplication::translate("Import", text); }

/// How far a canal's markers may leave the curve through its points, mm.
constexpr double kCanalChordTolerance = 1.0;

/// The vendor's crowns are shown in this colour.
const QColor kCrownColor(227, 229, 177);

/// `role` names the model in the diagnostic when its colour is not known.
oxaPolyData* addModel(CTarveluneDoc& doc, vtkPolyData* mesh, const QString& name,
                      const QString& colorOf, const char* role) {
  CaseObjects& objects = doc.objects();
  CaseObjects::Insertion how;
  how.resetCameras = true;
  how.color = objects.getDefaultSurfaceColor(colorOf);
  if (!how.color.isValid()) {
    logfile::diagnostics() << "no default color found for import of " << role << "=\n";
  }
  return objects.addPolyData(mesh, name, how);
}

double meanX(const std::vector<std::array<double, 3>>& points) {
  double sum = 0;
  for (const auto& point : points) sum += point[0];
  return points.empty() ? 0 : sum / points.size();
}

// A canal runs from one foramen to the other on its own side; the patient's right lies towards -x.
void addNerves(CTarveluneDoc& doc, Wendelholm::oxaWendelholmData& data, QStringList& problems) {
  auto canals = data.getCanalPoints();
  if (canals.empty()) return;
  if (canals.size() > 2) {
    problems << tr("The export has %1 nerve canals; none was taken.").arg(canals.size());
    return;
  }
  if (canals.size() == 2 && meanX(canals[0]) > meanX(canals[1])) std::swap(canals[0], canals[1]);
  for (std::size_t i = 0; i < canals.size(); ++i) {
    const int side = canals.size() == 1 ? (meanX(canals[0]) < 0 ? 1 : 0) : (i == 0 ? 1 : 0);
    oxaNerve* nerve = doc.nerves().getNerve(side);
    if (!nerve) continue;
    while (nerve->markerCount() > 0) nerve->removeMarkerPoint(nerve->pointAt(0));
    std::vector<Point3d> points;
    for (const auto& [x, y, z] : canals[i]) points.emplace_back(x, y, z);
    const int count = static_cast<int>(points.size());
    if (!addNervePointsFromCurve(nerve, points, 0, count, kCanalChordTolerance)) {
      for (const Point3d& point : points) nerve->addMarkerPoint(point, true, true);
    }
  }
  doc.nerves().refreshNerveWidgets();
}

// The jaw's arch widgets may stand already; they take the points up, or the next save would write
// their own handles over them.
void storeBitePoints(CTarveluneDoc& doc, Wendelholm::oxaWendelholmData& data, int jaw) {
  const auto points = data.getBiteSplinePoints();
  if (points.empty()) return;
  for (const auto& [name, point] : points) {
    const double values[3] = {point[0], point[1], 0};
    const QString key = QString::fromStdString(name) + (jaw == 0 ? "_Upper" : "");
    setCaseDoubleArrayAttribute(doc.session().model(), values, AttributeKey(key));
  }
  doc.anatomy().restoreArch(jaw);
}

void addMeshes(CTarveluneDoc& doc,
               const std::map<std::string, vtkSmartPointer<vtkPolyData>>& meshes,
               const QColor& color) {
  std::map<QString, vtkSmartPointer<vtkPolyData>> named;
  for (const auto& [name, mesh] : meshes) named[QString::fromStdString(name)] = mesh;
  doc.objects().addUserDefinedMeshes(named, color);
}

// A start from the export places the vendor's implants before the case is made, in a volume that
// is no case yet and may not be planned on: they are the case's first planning.
void importImplantsIntoNewCase(CTarveluneDoc& doc, Wendelholm::oxaWendelholmData& data,
                               QStringList& problems) {
  CaseSession& session = doc.session();
  const bool noCaseYet = session.getMode() == kViewingMode;
  if (noCaseYet) session.setActiveMode(kEditingMode, false, false);
  importWendelholmImplants(doc, data, problems);
  if (noCaseYet) session.setActiveMode(kViewingMode, false, false);
}

}  // namespace

bool importWendelholmCase(CTarveluneDoc& doc, const QString& folder, int jaw) {
  doc.session().setCurrentJaw(jaw);
  oxaDocument& model = doc.session().model();
  QStringList problems;
  if (!readWendelholmCase(model, folder, problems)) {
    doc.prompts().show(
        {.text = tr("The vendor's case in %1 cannot be read:\n%2").arg(folder, problems.join('\n')),
         .title = tr("Import"),
         .icon = QMessageBox::Warning,
         .buttons = QMessageBox::Ok});
    return false;
  }
  Wendelholm::oxaWendelholmData& data = *findWendelholmData(model);

  const int other = jaw == 0 ? 1 : 0;
  const Wendelholm::ModelFile own = data.loadJawModel(jaw);
  if (own.loaded()) {
    if (addModel(doc, own.mesh, getModelObjectName(jaw), getModelObjectName(jaw), "model")) {
      doc.display().setShowCommon(true);
    }
  } else {
    problems << tr("Jaw model: %1").arg(own.problem);
  }
  const Wendelholm::ModelFile antagonist = data.loadJawModel(other);
  if (antagonist.loaded()) {
    if (oxaPolyData* object =
            addModel(doc, antagonist.mesh, "Antagonist", getModelObjectName(other), "antagonist")) {
      setAttribute(object, "true", "user_defined_stl");
    }
  }
  storeBitePoints(doc, data, jaw);
  if (jaw == 1) addNerves(doc, data, problems);
  importImplantsIntoNewCase(doc, data, problems);
  addMeshes(doc, data.getModels(problems), {});
  addMeshes(doc, data.getCrowns(problems), kCrownColor);

  if (!problems.isEmpty()) {
    doc.prompts().show(
        {.text = tr("Parts of the vendor's case were not imported:\n%1").arg(problems.join('\n')),
         .title = tr("Import"),
         .icon = QMessageBox::Warning,
         .buttons = QMessageBox::Ok});
  }
  return true;
}

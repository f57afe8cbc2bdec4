#include "planning/volume_design/volume_designer.h"

#include <vtkPolyData.h>

#include <QCoreApplication>
#include <cmath>

#include "analysis/design_volume.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/point_cloud.h"
#include "casefile/objects/poly_data.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_objects.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"

namespace {

using enum oxaGuiCommand;

constexpr char kDesignVolumeName[] = "DesignVolume-";

QString tr(const char* text) { return QCoreApplication::translate("DesignVolume", text); }

QString volumeTitle() { return tr("volume computation"); }

// A whole number of the measure, as the message shows it.
QString rounded(double value) { return QString::number(std::floor(value + 0.5), 'g', 6); }

// The autosave copy must not be written while the case changes under it.
class AutosavePause {
 public:
  explicit AutosavePause(IApplicationServices& application) : m_application(application) {
    m_application.stopAutosaveTimer();
  }
  ~AutosavePause() { m_application.startAutosaveTimer(false); }
  AutosavePause(const AutosavePause&) = delete;
  AutosavePause& operator=(const AutosavePause&) = delete;

 private:
  IApplicationServices& m_application;
};

}  // namespace

VolumeDesigner::VolumeDesigner(CTarveluneDoc& doc) : m_doc(doc), m_canineStudy(doc) {
  addCommands();
}

void VolumeDesigner::addCommands() {
  CommandRouter& commands = m_doc.commands();
  const auto middleToolbars = [this] { m_doc.ui().request(Refresh::MiddleToolbars); };
  commands.add({VolumeEditNewVolume, [this, middleToolbars](Command&) {
                  createPointCloud();
                  middleToolbars();
                  return Ending::Stop;
                }});
  commands.add({VolumeEditNextVolume, [this, middleToolbars](Command&) {
                  const int count = countPointClouds();
                  if (count > 0) {
                    const int next = ((m_current + 1) % count + count) % count;
                    selectPointCloudPlane(next, 0);
                  }
                  middleToolbars();
                  return Ending::Stop;
                }});
  commands.add({VolumeEditDelete, [this](Command&) {
                  removeSelectedPointCloudPlane();
                  return Ending::Stop;
                }});
  for (const auto& [id, preview] :
       {std::pair(VolumeEditPreviewVolume, true), std::pair(VolumeEditFinalVolume, false)}) {
    commands.add({id, [this, preview = preview](Command&) {
                    computeDesignVolume(preview);
                    return Ending::Stop;
                  }});
  }
  commands.add({VolumeEditHideShow, [this](Command&) {
                  toggleMeshVisibility();
                  m_doc.ui().request(Refresh::RenderAll);
                  return Ending::Stop;
                }});
}

int VolumeDesigner::countPointClouds() const {
  return static_cast<int>(pointCloudsOf(m_doc.session().model()).size());
}

oxaPointCloud* VolumeDesigner::getPointCloud(int number) const {
  return ::getPointCloud(m_doc.session().model(), number < 0 ? m_current : number);
}

oxaPointCloud* VolumeDesigner::createPointCloud() {
  oxaDocument& model = m_doc.session().model();
  const int number = countPointClouds();
  auto cloud = std::make_shared<oxaPointCloud>();
  const QColor colour = contourColour(number);
  cloud->setColour(colour);
  if (!model.addObject(cloud)) return nullptr;
  model.setObjectColor(cloud.get(), ON_Color(colour.red(), colour.green(), colour.blue()));
  m_doc.session().SetModifiedFlag(true);
  m_current = number;
  return cloud.get();
}

void VolumeDesigner::selectPointCloudPlane(int number, int plane) {
  oxaPointCloud* cloud = getPointCloud(number);
  if (!cloud) return;
  m_current = number;
  cloud->setSelectedPlane(plane >= 0 && plane < cloud->planeCount() ? plane : 0);
  m_doc.ui().request(Refresh::MiddleToolbars);
}

int VolumeDesigner::getCurrentPointCloudPlane() const {
  const oxaPointCloud* cloud = getPointCloud();
  if (!cloud || cloud->planeCount() == 0) return -1;
  return cloud->selectedPlane();
}

bool VolumeDesigner::removeSelectedPointCloudPlane() {
  oxaPointCloud* cloud = getPointCloud();
  if (!cloud || cloud->selectedPlane() < 0 || cloud->selectedPlane() >= cloud->planeCount())
    return false;
  if (!cloud->removePlane(cloud->selectedPlane())) return false;
  m_doc.session().SetModifiedFlag(true);
  return true;
}

bool VolumeDesigner::computeDesignVolume(bool preview) {
  oxaPointCloud* cloud = getPointCloud();
  UserPrompts& prompts = m_doc.prompts();
  if (!cloud) {
    prompts.show({.text = tr("There is no volume to build: start one with \"new volume\" and draw "
                             "its contours first."),
                  .title = volumeTitle()});
    return false;
  }
  const AutosavePause paused(m_doc.application());
  DesignVolumeBuild build;
  {
    const CWaitCursor wait;
    build = buildDesignVolume(*cloud, preview);
  }
  if (!build.mesh) {
    prompts.show({.text = build.failure, .title = volumeTitle(), .icon = QMessageBox::Warning});
    return false;
  }
  if (m_doc.account().isCanineStudy()) return m_canineStudy.run(*build.mesh, m_current);
  // Only now that the new one exists does the one before go.
  if (const oxaPolyData* earlier = cloud->designVolume()) {
    const ON_UUID id = earlier->ModelObjectId();
    cloud->setDesignVolume(nullptr);
    if (m_doc.session().model().findObjectByUuid(id))
      m_doc.executeCommand(eDeleteObject, kCommandOff, id);
  }
  if (build.ignoredRegions > 0) {
    prompts.show({.text = tr("Info: %1 other region(s) of total =\t%2 mm^3 have/has been ignored.")
                              .arg(build.ignoredRegions)
                              .arg(build.ignoredVolume, 0, 'g', 6),
                  .title = volumeTitle()});
  }
  if (m_doc.account().getVolumeEditOptions() & 1) {
    prompts.show({.text = tr("Mesh Volume =\t%1 mm^3\nMesh Area =\t\t%2 mm^2\nLongest "
                             "Diameter =\t%3 mm")
                              .arg(rounded(build.volume))
                              .arg(rounded(build.mesh->getTotalArea()))
                              .arg(rounded(computeLongestDiameter(*build.mesh))),
                  .title = volumeTitle()});
  }
  const QString name = kDesignVolumeName + QString::number(m_current);
  CaseObjects::Insertion how;
  how.createWidgets = false;
  how.resetCameras = true;
  oxaPolyData* added = m_doc.objects().addPolyData(meshToPolyData(build.mesh.get()), name, how);
  if (!added) return false;
  for (const ONX_Model_Object& record :
       m_doc.session().model().findObjectRecordsByName(name, Scope::CurrentVersion)) {
    if (record.m_object.get() == added)
      cloud->setDesignVolume(std::dynamic_pointer_cast<oxaPolyData>(record.m_object));
  }
  cloud->meshesVisible = true;
  m_doc.ui().request(Refresh::BottomToolbar | Refresh::Render3D);
  return true;
}

void VolumeDesigner::toggleMeshVisibility() {
  oxaPointCloud* cloud = getPointCloud();
  if (!cloud) return;
  cloud->meshesVisible = !cloud->meshesVisible;
  if (oxaPolyData* mesh = cloud->designVolume())
    m_doc.selection().setObjectActiveState(mesh, cloud->meshesVisible, true, false);
}

#include "planning/stent/template_workflow.h"

#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <QCoreApplication>
#include <algorithm>

#include "casefile/document/document.h"
#include "casefile/document/reduction_guides.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/archive_text.h"
#include "casefile/texts/user_strings.h"
#include "comm/shell_interface.h"
#include "guide/compute/guide_snapshot.h"
#include "guide/compute/guide_thread.h"
#include "guide/design/design_picking.h"
#include "guide/design/design_points.h"
#include "guide/design/stent_host.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "kernel/base/log.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "planning/account_settings.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/compare/point_picking.h"
#include "planning/display/display_state.h"
#include "planning/export/exports.h"
#include "planning/import/importers.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/stent/template_view_host.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/process_steps.h"
#include "planning/workflow/workflow.h"
#include "support/prompts/user_prompts.h"
#include "support/texts/texts.h"
#include "views/picking/point_on_mesh.h"
#include "widgets/guide/stent_display.h"
#include "widgets/guide/stent_widget.h"
#include "widgets/objects/mesh_display.h"

namespace {

using enum oxaGuiCommand;

constexpr const char* kStentRecord = "Stent";
constexpr int kSplineSamples = 200;
constexpr int kStentImportPolygons = 250'000;
const QColor kStentSurfaceColor(255, 227, 3);

// The template design's form of a pick: on what it was picked on, where the case has it now.
DesignPoint designPointOf(const CPointOnMesh& pick) {
  CPointOnMesh::Vec point{}, normal{};
  pick.getWorldPointAndNormal(point, normal);
  return makeDesignPoint(pick.getObject(), Point3d(point[0], point[1], point[2]),
                         Vec3d(normal[0], normal[1], normal[2]));
}

}  // namespace

/// The case as the design sees it.
class TemplateWorkflow::Host final : public IStentHost {
 public:
  explicit Host(TemplateWorkflow& workflow) : m_workflow(workflow), m_doc(workflow.m_doc) {}

  QString getSetting(const QString& name) const override {
    return m_doc.account().getSetting(name);
  }
  bool getDocumentOption(const QString& name) const override {
    return m_doc.session().model().caseAttributeText(AttributeKey(name)) == "1";
  }
  // The name of whoever the case belongs to, as the shell knows it.
  QString getUserName() const override {
    QString name;
    const auto& shell = m_doc.account().shell;
    if (shell && !shell->getUserName(m_doc.session().getUserID(), name)) name.clear();
    return name;
  }
  std::optional<ON_UUID> getModelUuid() const override {
    const oxaPolyData* model = m_doc.objects().getModel();
    if (!model) model = m_doc.objects().getWaxup();
    if (!model) return std::nullopt;
    return model->ModelObjectId();
  }
  bool isLowerJaw() const override { return m_doc.session().currentJaw() == kLowerJaw; }
  const ON_Object* findObjectByUuid(const ON_UUID& id) const override {
    return m_doc.session().model().findObjectByUuid(id);
  }
  // The template of a jaw holds that jaw's sleeves alone, and pins and a reduction surface there.
  std::vector<oxaImplant*> getImplants() const override {
    return m_doc.objects().getJawImplantList();
  }
  void postDesignMessage(const QString& text) override { m_doc.prompts().infoSlot(text); }
  void refreshDesignViews() override {
    m_workflow.storeDesign();
    m_workflow.display();
    m_doc.ui().request(Refresh::MiddleToolbars | Refresh::Render3D);
  }
  void setElementWidgetEnabled(bool enabled) override {
    oxaStentWidget* widget = m_workflow.getStentWidget();
    // Without a 3-D view there is no mouse to hand on.
    if (widget && (!enabled || widget->GetInteractor())) widget->SetEnabled(enabled);
  }
  UserPrompts* prompts() const override { return &m_doc.prompts(); }
  std::vector<NamedMesh> findReductionSurfaces() const override {
    std::vector<NamedMesh> found;
    for (const oxaPolyData* object : m_doc.session().model().getUserDefinedStlObjects()) {
      const QString name = getObjectUserDataNameW(object);
      if (!name.contains("red.surf-") || !object->getMesh()) continue;
      found.push_back({name, polyDataToFlatMesh(object->getMesh())});
    }
    return found;
  }

 private:
  TemplateWorkflow& m_workflow;
  CTarveluneDoc& m_doc;
};

TemplateWorkflow::TemplateWorkflow(CTarveluneDoc& doc)
    : m_doc(doc),
      m_host(std::make_unique<Host>(*this)),
      m_viewHost(makeViewHost()),
      m_display(std::make_unique<StentDisplay>(*m_viewHost)) {
  doc.exports().subjects.templateDesign = this;
  doc.objects().subjects.templateDesign = this;
  doc.alignment().onModelScanChanged.add([this](const ON_UUID& scan) {
    if (oxaStent* stent = getStent()) stent->setModel(scan);
  });
  doc.pointPicking().onPickMoved.add([this](const CPointOnMesh& from, const CPointOnMesh& to) {
    if (oxaStent* design = getStent())
      design->moveElementPoint(designPointOf(from), designPointOf(to));
  });
  connectProgress();
  addCommands();
  addDimensionSteps();
  addSleeveSupportSwitches();
  doc.storage().beforeWrite.add([this] { storeDesign(); });
  // A plan of an implant that the template holds no sleeve for, or that the template no longer
  // fits, is not printed unasked.
  for (const auto plan :
       {oxaGuiCommand::ExportSurgicalPlan, oxaGuiCommand::ExportX1, oxaGuiCommand::ExportX2}) {
    doc.workflow().rulesOf(plan).warnings.add([this](QStringList& warnings) {
      warnings << m_doc.exports().staleTemplateTexts() << m_doc.exports().sleevesLeftOutTexts();
    });
  }
  // The step is not approved unasked for a template that no longer fits or that guides nothing.
  doc.workflow().rulesOf(oxaGuiCommand::StentDesign).warnings.add([this](QStringList& warnings) {
    warnings << m_doc.exports().staleTemplateTexts() << m_doc.exports().borelessTemplateTexts();
  });
  // The CT state to give back belongs to the case whose step hid the CT.
  doc.session().beforeReset.add([this] { m_ctBeforeStep.reset(); });
  // Calculate closes the step but leaves its views, in which the template comes; the next step
  // takes them back.
  doc.workflow().beforeStepEntered.add([this](oxaGuiCommand step) {
    if (step != oxaGuiCommand::StentDesign && m_ctBeforeStep && !m_designShown && !isComputing())
      giveViewsBack();
  });
}

TemplateWorkflow::~TemplateWorkflow() {
  if (m_doc.exports().subjects.templateDesign == this)
    m_doc.exports().subjects.templateDesign = nullptr;
  if (m_doc.objects().subjects.templateDesign == this)
    m_doc.objects().subjects.templateDesign = nullptr;
  if (m_thread) {
    if (oxaStent* stent = findStent()) stent->setComputeState(1);
    m_thread->wait();
    delete m_thread.data();
  }
  if (m_widget) {
    m_widget->SetEnabled(0);
    m_widget->setStent(nullptr, nullptr);
  }
}

namespace {

/// The version's design text, or with `restore` its parent version's where it has none.
QString storedDesignText(oxaDocument& model, bool restore) {
  ON_Layer* layer = model.getCurrentVersionLayer();
  QString text;
  if (!getStringAttribute(layer, text, kStentRecord) && restore && layer) {
    getStringAttribute(model.findLayer(*layer), text, kStentRecord);
  }
  return text;
}

// The design names the objects that it is built on by their ids, which are new in every version:
// an id of another version's object becomes that of the object of the same role in this one, a
// surface's by its name and an implant's, whose sleeve a point may hold, by its tooth.
QString withThisVersionsIds(const oxaDocument& model, QString text) {
  const auto repoint = [&text](const auto& everywhere, const auto& here, const auto& roleOf) {
    for (const auto* object : everywhere) {
      const QString id = toQString(object->ModelObjectId());
      if (!text.contains(id, Qt::CaseInsensitive)) continue;
      const auto match = std::ranges::find(here, roleOf(object), roleOf);
      if (match != here.end() && *match != object) {
        text.replace(id, toQString((*match)->ModelObjectId()), Qt::CaseInsensitive);
      }
    }
  };
  repoint(model.getPolyDataList(Scope::AllVersions), model.getPolyDataList(Scope::CurrentVersion),
          [](const oxaPolyData* surface) { return getObjectUserDataName(surface); });
  repoint(model.objectsOf<oxaImplant>(Scope::AllVersions),
          model.objectsOf<oxaImplant>(Scope::CurrentVersion),
          [](const oxaImplant* implant) { return implant->getFdiNumber(); });
  return text;
}

void readDesign(oxaStent& stent, const QString& text) {
  if (text.isEmpty() || !stent.readDesignText(text.toUtf8())) return;
  stent.parseDesign();
  if (const ON_UUID model = stent.getModelId(); !model.isNil()) {
    logfile::diagnostics() << "restored Model Object ID=" << toQString(model).toStdString() << '\n';
  }
}

}  // namespace

// A design read with the case, or carried into a new version, comes without the host through
// which it sees the implants and the jaw: without it, a template would have no sleeves.
oxaStent* TemplateWorkflow::findStent() const {
  oxaDocument& model = m_doc.session().model();
  for (const ONX_Model_Object& record :
       model.findObjectRecordsByName(kStentRecord, Scope::CurrentVersion)) {
    if (auto* stent = dynamic_cast<oxaStent*>(record.m_object.get())) {
      stent->setHost(m_host.get());
      // The record read back from a case file holds nothing of the design: that is in the
      // version's design text, without which a reopened case's design came back empty.
      if (!stent->findDesignDocument()) readDesign(*stent, storedDesignText(model, false));
      return stent;
    }
  }
  return nullptr;
}

void TemplateWorkflow::forgetImplant(const oxaImplant& implant) {
  if (oxaStent* stent = findStent()) {
    stent->removeSleeveSupportOfImplant(&implant);
    stent->removeImplantReferences(&implant);
  }
}

void TemplateWorkflow::followRenumberedImplant(const oxaImplant& implant, int fromTooth) {
  if (oxaStent* stent = findStent()) stent->moveSleeveSupport(fromTooth, implant.getFdiNumber());
}

std::string TemplateWorkflow::sleeveSupportOf(const oxaImplant& implant) {
  const oxaStent* stent = findStent();
  return stent ? stent->sleeveSupportText(implant.getFdiNumber()) : std::string();
}

void TemplateWorkflow::recallSleeveSupport(const oxaImplant& implant, const std::string& support) {
  if (oxaStent* stent = findStent()) stent->restoreSleeveSupport(implant.getFdiNumber(), support);
}

oxaStent* TemplateWorkflow::getStent(bool restore) {
  if (oxaStent* stent = findStent()) return stent;
  oxaDocument& model = m_doc.session().model();
  auto stent = std::make_shared<oxaStent>();
  stent->setHost(m_host.get());
  readDesign(*stent, storedDesignText(model, restore));
  oxaStent* found = stent.get();
  if (!model.addObject(std::move(stent), false, kStentRecord)) return nullptr;
  return found;
}

void TemplateWorkflow::storeDesign() {
  oxaDocument& model = m_doc.session().model();
  for (const ONX_Model_Object& record :
       model.findObjectRecordsByName(kStentRecord, Scope::CurrentVersion)) {
    auto* stent = dynamic_cast<oxaStent*>(record.m_object.get());
    if (!stent || !stent->findDesignDocument()) continue;
    setAttribute(model.getCurrentVersionLayer(), QString::fromUtf8(stent->writeDesignText()),
                 kStentRecord);
    return;
  }
}

QString TemplateWorkflow::deleteDesign(const ON_UUID& id) {
  ON_Layer* layer = m_doc.session().model().getCurrentVersionLayer();
  QString text;
  getStringAttribute(layer, text, kStentRecord);
  ONX_Model_Object record;
  m_doc.objects().removeObjectById(record, id);
  setAttribute(layer, QString(), kStentRecord);
  getStent(false);
  if (m_widget) m_widget->setStent(findStent(), &display());
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::Render3D);
  return text;
}

// The version's own design text is written back on every change, so it is the parent's that is
// copied, not the version's own read once more.
void TemplateWorkflow::copyStentFromPreviousVersion() {
  CaseSession& session = m_doc.session();
  if (session.getFilePath().isEmpty()) return;
  oxaDocument& model = session.model();
  ON_Layer* layer = model.getCurrentVersionLayer();
  const ON_Layer* parent = layer ? model.findLayer(*layer) : nullptr;
  QString text;
  if (!parent || !getStringAttribute(parent, text, kStentRecord) || text.isEmpty()) {
    m_doc.prompts().infoSlot(QCoreApplication::translate(
        "StentDesign", "The version before this one has no template design to copy."));
    return;
  }
  if (const oxaStent* stent = findStent()) {
    ONX_Model_Object record;
    m_doc.objects().removeObjectById(record, stent->ModelObjectId());
  }
  setAttribute(layer, withThisVersionsIds(model, text), kStentRecord);
  getStent(false);
  if (m_widget) m_widget->setStent(findStent(), &display());
  session.SetModifiedFlag(true);
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::Render3D);
}

void TemplateWorkflow::restoreDesign(const ON_Object& design, int layerIndex, const QString& text) {
  if (oxaStent* standIn = findStent(); standIn && standIn != &design) {
    ONX_Model_Object record;
    m_doc.objects().removeObjectById(record, standIn->ModelObjectId());
  }
  m_doc.objects().restoreObject(&design, layerIndex);
  setAttribute(m_doc.session().model().getCurrentVersionLayer(), text, kStentRecord);
  if (m_widget) m_widget->setStent(findStent(), &display());
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::Render3D);
}

bool TemplateWorkflow::isStentWidgetOn() const { return m_widget && m_widget->GetEnabled(); }

ModelPickContext TemplateWorkflow::pickContext() {
  ModelPickContext context;
  context.lowerJaw = m_doc.session().currentJaw() == kLowerJaw;
  if (const oxaPolyData* model = m_doc.objects().getModel(); model && model->getMesh()) {
    context.model = modelMesh(model->getMesh());
    context.placement = getObjectUserDataXform(model);
  }
  if (const auto spline = m_doc.anatomy().getBiteSplineCurve(false)) {
    const double start = spline->getStartU(), end = spline->getEndU();
    for (int i = 0; i <= kSplineSamples; ++i) {
      const auto p = spline->pointAt(start + (end - start) * i / kSplineSamples);
      context.biteSpline.push_back({p[0], p[1], p[2]});
    }
  }
  return context;
}

std::shared_ptr<const CFlatMesh> TemplateWorkflow::modelMesh(vtkPolyData* source) {
  // A scan that was replaced or whose mesh changed is converted anew, so that picks and clamps
  // seat on the scan of the moment. Holding the source keeps its address from being reused.
  // The poly data's own time moves when its cells are merely looked at; its points and polygons
  // change only with the mesh.
  const auto modified = [](vtkPolyData* mesh) {
    const vtkMTimeType points = mesh->GetPoints() ? mesh->GetPoints()->GetMTime() : 0;
    return std::max(points, mesh->GetPolys()->GetMTime());
  };
  if (m_modelMesh.source != source || m_modelMesh.modified != modified(source)) {
    std::shared_ptr<const CFlatMesh> mesh = polyDataToFlatMesh(source);
    // Read after the conversion, whose traversal of the cells may stamp the cell array.
    m_modelMesh = {source, modified(source), std::move(mesh)};
  }
  return m_modelMesh.mesh;
}

PickOutcome TemplateWorkflow::picked(const Point3d& world, const Vec3d& worldNormal, bool altHeld) {
  const oxaPolyData* model = m_doc.objects().getModel();
  if (!model) return PickOutcome::Nothing;
  const DesignPoint point = makeDesignPoint(model, world, worldNormal);
  if (!point.bound) return PickOutcome::Nothing;
  return place(point, false, altHeld);
}

PickOutcome TemplateWorkflow::placePick(const DesignPoint& point, bool onCurrentArch) {
  return place(point, onCurrentArch, m_doc.window().isKeyHeld(Qt::Key_Alt));
}

PickOutcome TemplateWorkflow::place(const DesignPoint& point, bool onCurrentArch, bool altHeld) {
  oxaStent* stent = getStent();
  if (!stent || !designStepAvailable() || isComputing()) return PickOutcome::Nothing;
  ModelPickContext context = pickContext();
  if (!context.model || !context.placement) return PickOutcome::Nothing;
  context.altHeld = altHeld;
  context.onCurrentArch = onCurrentArch;
  PickResult result = pickOnModel(*stent, point, context);
  if (result.command) m_doc.workflow().pushUndoCommand(std::move(result.command));
  return result.outcome;
}

bool TemplateWorkflow::takeDesignClick(const ON_Object* object, const Point3d& world,
                                       const Vec3d& worldNormal) {
  if (m_doc.workflow().getCurrentGuiCommand() != oxaGuiCommand::StentDesign) return false;
  if (!object || object != m_doc.objects().getModel()) return false;
  const oxaStent* stent = getStent(false);
  if (!stent || stent->currentKind < Clamp || stent->currentKind > MucosaSupport) return false;
  // The element widget, when it observes the view, has had the click already.
  if (!m_widget || !m_widget->GetEnabled()) {
    picked(world, worldNormal, m_doc.window().isKeyHeld(Qt::Key_Alt));
  }
  return true;
}

bool TemplateWorkflow::insertStentSurface(vtkPolyData* mesh, bool replace) {
  CaseSession& session = m_doc.session();
  const QString name = getStentObjectName(session.currentJaw());
  if (oxaPolyData* existing = session.findObjectByName(name)) {
    const bool remove =
        replace || m_doc.prompts().ask(getMessageText(MessageId::msg_DeleteStent),
                                       getMessageText(MessageId::msg_DeleteStent_title),
                                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (!remove) return false;
    m_doc.display().setShowStent(false);
    ONX_Model_Object record;
    m_doc.objects().removeObjectById(record, existing->ModelObjectId());
    // A template from a file comes with no guide of ours; a computed one brings its own.
    if (!mesh) removeReductionGuide();
    if (!replace) return false;
  }
  if (!mesh) {
    return m_doc.importers().importMeshFile(name, kStentImportPolygons, 0, false,
                                            QCoreApplication::translate("Object", "Template"), true,
                                            true, true);
  }
  CaseObjects::Insertion how;
  how.activate = true;
  how.color = kStentSurfaceColor;
  oxaPolyData* object = m_doc.objects().addPolyData(mesh, name, how);
  if (!object) return false;
  object->setColor255(kStentSurfaceColor.red(), kStentSurfaceColor.green(),
                      kStentSurfaceColor.blue());
  buildPipeline(*object).showBoundaryEdges(true);
  // The template of the case says for which printer, and with which correction, it was made.
  const oxaStent* stent = getStent(true);
  setAttribute(object, stent ? stent->getPrinterName() : QString(), "printerName");
  setIntAttribute(object, stent ? stent->getPrinterOffset() : oxaStent::kDefaultPrinterOffset,
                  "printerOffset");
  session.SetModifiedFlag(true);
  return true;
}

void TemplateWorkflow::removeReductionGuide() {
  const bool upperJaw = m_doc.session().currentJaw() != kLowerJaw;
  for (const oxaPolyData* guide : m_doc.session().model().getPolyDataList(Scope::CurrentVersion)) {
    if (!isReductionGuideOf(getObjectUserDataNameW(guide), upperJaw)) continue;
    ONX_Model_Object record;
    m_doc.objects().removeObjectById(record, guide->ModelObjectId());
  }
}

bool TemplateWorkflow::designStepAvailable() const {
  return m_doc.objects().getModel() && m_doc.account().templateExportEnabled() &&
         !m_doc.session().isVersionLocked();
}

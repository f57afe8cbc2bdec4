/*
 * Draws the elements of a stent design and its computed previews in a view, and colours the model
 * for the working direction meanwhile. refresh runs at the start of each render: it finds the
 * stent, rebuilds the meshes whose inputs have changed, drops those whose element is gone, and
 * then settles visibility, opacity and colour. Changes are found by comparing the points and a
 * text of the other inputs, kept per element type, so a change to the design only needs a render.
 * The model's own mapper is kept aside and put back when the design is hidden.
 */
#include "widgets/guide/stent_display.h"

#include <tinyxml2.h>
#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkCellPicker.h>
#include <vtkConeSource.h>
#include <vtkInteractorObserver.h>
#include <vtkLinearTransform.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <QtCore/qnamespace.h>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <sstream>

#include "casefile/meshes/mesh_conversions.h"
#include "guide/design/design_values.h"
#include "guide/design/element_display.h"
#include "guide/design/element_preview.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "kernel/mesh/flat_mesh.h"
#include "widgets/guide/volume_poly_data.h"
#include "widgets/widget_view.h"

namespace {

// Compared exactly, with no tolerance, so that even the smallest move of a point leads to a new
// mesh.
bool samePoint(const DesignPoint& a, const DesignPoint& b) {
  return a.object == b.object && a.worldPosition == b.worldPosition &&
         a.worldNormal == b.worldNormal && a.bound == b.bound;
}

bool samePoints(const std::vector<DesignPoint>& a, const std::vector<DesignPoint>& b) {
  return std::ranges::equal(a, b, samePoint);
}

void addOnce(vtkRenderer* renderer, vtkActor* actor) {
  if (renderer && actor && !renderer->HasViewProp(actor)) renderer->AddActor(actor);
}

}  // namespace

void oxaStentSignals::updatePreview(std::shared_ptr<const CFlatMesh> mesh) {
  // A null mesh is ignored, and the preview shown before stays.
  if (mesh) m_display.showPreview(meshToPolyData(mesh.get()));
}

void oxaStentSignals::mucosaThreadFinished(std::shared_ptr<const CFlatMesh> solid) {
  if (solid) m_display.addMucosaSolid(meshToPolyData(solid.get()));
}

StentDisplay::StentDisplay(IStentViewHost& host)
    : m_host(host), m_signals(*this), m_resultPreview(std::make_unique<oxaVolumePolyData>()) {}

StentDisplay::~StentDisplay() {
  restoreModel();
  removePreviewActors();
  dropElements();
  if (m_markerActor && renderer()) renderer()->RemoveActor(m_markerActor);
  if (m_observed) m_observed->RemoveObserver(m_renderObserver);
}

void StentDisplay::attachView(IWidgetView* view) {
  // The renderer is compared as well as the view, because the same view may have changed its
  // renderer, and the observer sits on the renderer.
  if (view == this->view() && (!view || m_observed == view->getRenderer())) return;
  // These reach the scene through renderer(), which depends on the attached view, so they come
  // before the view is exchanged.
  restoreModel();
  removePreviewActors();
  dropElements();
  if (m_observed) m_observed->RemoveObserver(m_renderObserver);
  m_observed = nullptr;
  ViewAttachment::attachView(view);
  if (!view) return;
  m_observed = view->getRenderer();
  m_renderObserver = m_observed->AddObserver(vtkCommand::StartEvent, this, &StentDisplay::onRender);
}

vtkRenderer* StentDisplay::renderer() const { return view() ? view()->getRenderer() : nullptr; }

void StentDisplay::requestRender() {
  if (view()) view()->requestRender();
}

void StentDisplay::onRender(vtkObject*, unsigned long, void*) { refresh(); }

void StentDisplay::dropElements() {
  for (auto& [type, shown] : m_elements) {
    if (renderer()) renderer()->RemoveActor(shown.object->getActor());
  }
  m_elements.clear();
  // Reset so that the next refresh with the design shown counts as a change and goes through
  // setElementsVisible.
  m_elementsShown = false;
}

std::string StentDisplay::valuesOf(const StentElement& element) const {
  // What the element's preview is built of besides its points.
  std::ostringstream values;
  const int kind = oxaStent::getElementKindOfType(element.type);
  const tinyxml2::XMLElement* node =
      m_stent->findElementNode(kind, getElementIndexFromType(element.type));
  // 17 digits tell any two different doubles apart. With the default of 6, 12.34567 and 12.34568
  // would both be written as 12.3457 and the change would be missed.
  values.precision(17);
  // Being current is part of the text because refresh builds the current element by another route.
  // When the selection moves, both the element that loses it and the one that gains it are
  // rebuilt.
  values << (m_stent->getReductionSurface() != nullptr) << ' '
         << (&element == m_stent->getCurrentElement());
  if (kind == SleeveSupport) {
    if (node) {
      tinyxml2::XMLPrinter printer(nullptr, true);
      node->Accept(&printer);
      values << printer.CStr();
    }
    if (const oxaImplant* implant = element.implant) {
      const ON_Xform placement = implant->getPlacement();
      // Walks the 4 x 4 matrix row by row: k = 6 is row 1, column 2.
      for (int k = 0; k < 16; ++k) values << ' ' << placement[k / 4][k % 4];
      values << ' ' << implant->getInnerRadiusSleeve() << ' ' << implant->getSleeveOuterRadius()
             << ' ' << implant->getLength() << ' ' << implant->getDiameter();
    }
    return values.str();
  }
  // An element without a node of its own takes the values of its kind's group, so a change to the
  // group rebuilds it too.
  if (!node) node = m_stent->findGroupNode(kind);
  for (const char* name : {"FootRadius", "FootDistance", "TubeRadius", "Height"}) {
    values << ' ' << readDesignNumber(node, name);
  }
  return values.str();
}

void StentDisplay::refresh() {
  oxaStent* stent = m_host.findStent();
  // The entries are keyed by element type, which another stent may use as well, so they are
  // dropped rather than compared across stents.
  if (stent != m_stent) {
    restoreModel();
    dropElements();
    m_stent = stent;
  }
  if (!stent || !renderer()) return;
  const bool shown = m_host.showsDesign();
  const StentElement* current = stent->getCurrentElement();
  std::set<QString> present;
  for (const StentElement& element : stent->elements()) {
    present.insert(element.type);
    Shown& entry = m_elements[element.type];
    if (!entry.object) {
      entry.object = std::make_unique<oxaVolumePolyData>();
      setObjectTypeString(entry.object.get(), element.type.toStdU16String());
      entry.values = "\n";  // never that of an element
    }
    std::string values = valuesOf(element);
    if (values != entry.values || !samePoints(entry.object->points, element.points)) {
      if (&element == current) {
        updateCurrentElementDisplay();
      } else {
        showElementPreview(element, entry.object.get(), shown);
      }
      // Stored even when no mesh came of it, so that a failed build is not repeated on each render
      // until an input changes.
      entry.values = std::move(values);
    }
  }
  std::erase_if(m_elements, [&](const auto& item) {
    if (present.contains(item.first)) return false;
    renderer()->RemoveActor(item.second.object->getActor());
    return true;
  });
  if (shown != m_elementsShown) {
    setElementsVisible(shown);
  } else if (shown) {
    colourModel();
  }
  // Set for every entry again, since updateCurrentElementDisplay leaves visibility alone and a
  // rebuild may have taken a mesh away or brought one back.
  for (auto& [type, entry] : m_elements) {
    entry.object->getActor()->SetVisibility(shown && entry.object->polyData() != nullptr);
  }
  if (!shown) return;
  // The order matters: updateElementOpacities gives each element its kind's colour, which would
  // wipe out the highlight that refreshElementColours sets after it. The false avoids asking for
  // another render from within one.
  updateElementOpacities();
  refreshElementColours(false);
}

// --- Elements ---

oxaVolumePolyData* StentDisplay::findElementByType(const QString& type) const {
  const auto found = m_elements.find(type);
  return found == m_elements.end() ? nullptr : found->second.object.get();
}

oxaVolumePolyData* StentDisplay::findElementOfNode(const tinyxml2::XMLElement* node) const {
  return node ? findElementByType(QString::fromUtf8(node->Name())) : nullptr;
}

bool StentDisplay::showElementPreview(const StentElement& element, oxaVolumePolyData* object,
                                      bool visible) {
  if (!object || !m_stent) return false;
  // Recorded before the build, which may fail, so that refresh compares with the points last
  // tried.
  object->points = element.points;
  std::unique_ptr<CFlatMesh> mesh = buildElementPreview(*m_stent, element);
  if (!mesh) {
    // What the points no longer give is not left standing.
    object->setPolyData(nullptr);
    return false;
  }
  object->setPolyData(meshToPolyData(mesh.get()));
  object->ensureActor();
  setElementColour(object, oxaStent::getElementKindOfType(element.type));
  addOnce(renderer(), object->getActor());
  object->getActor()->SetVisibility(visible);
  return true;
}

bool StentDisplay::setElementColour(oxaVolumePolyData* object, int kind) {
  const std::optional<ElementColour> colour = getElementKindColour(kind);
  if (!object || !object->getActor() || !colour) return false;
  object->getActor()->GetProperty()->SetColor((*colour)[0], (*colour)[1], (*colour)[2]);
  return true;
}

vtkSmartPointer<vtkPolyData> StentDisplay::getCurrentElementPolyData() const {
  if (!m_stent) return nullptr;
  const std::unique_ptr<CFlatMesh> mesh = buildCurrentElementPreview(*m_stent);
  return mesh ? meshToPolyData(mesh.get()) : nullptr;
}

bool StentDisplay::updateCurrentElementDisplay() {
  if (!m_stent || m_stent->elements().empty()) return false;
  const StentElement* current = m_stent->getCurrentElement();
  oxaVolumePolyData* object = current ? findElementByType(current->type) : nullptr;
  if (!object) return false;
  object->points = current->points;
  // Null when no preview can be built; refresh then hides the actor by its test of polyData.
  object->setPolyData(getCurrentElementPolyData());
  object->ensureActor();
  const int kind = m_stent->currentKind;
  setElementColour(object, kind);
  if (isHighlightedKind(kind)) {
    object->getActor()->GetProperty()->SetColor(kCurrentElementColour[0], kCurrentElementColour[1],
                                                kCurrentElementColour[2]);
  }
  addOnce(renderer(), object->getActor());
  return true;
}

void StentDisplay::refreshElementColours(bool render) {
  if (!m_stent || m_elements.empty()) return;
  for (auto& [type, entry] : m_elements) {
    setElementColour(entry.object.get(), oxaStent::getElementKindOfType(type));
  }
  const int kind = m_stent->currentKind;
  const StentElement* current = m_stent->getCurrentElement();
  // The highlight needs at least two elements of the kind: one alone keeps the kind's colour, and
  // of two the current one stands out.
  if (current && isHighlightedKind(kind) && m_stent->countElementsOfType(kind) > 1) {
    if (oxaVolumePolyData* object = findElementByType(current->type)) {
      object->getActor()->GetProperty()->SetColor(
          kCurrentElementColour[0], kCurrentElementColour[1], kCurrentElementColour[2]);
    }
  }
  if (render) requestRender();
}

void StentDisplay::updateElementOpacities() {
  if (!m_stent) return;
  const StentElement* current = m_stent->getCurrentElement();
  for (auto& [type, entry] : m_elements) {
    const bool isCurrent = current && current->type == type;
    setElementColour(entry.object.get(), oxaStent::getElementKindOfType(type));
    entry.object->getActor()->GetProperty()->SetOpacity(
        getElementOpacity(m_stent->currentKind, isCurrent, type));
  }
}

bool StentDisplay::setElementsVisible(bool visible) {
  m_elementsShown = visible;
  for (auto& [type, entry] : m_elements) {
    entry.object->getActor()->SetVisibility(visible && entry.object->polyData() != nullptr);
  }
  if (visible) {
    colourModel();
  } else {
    restoreModel();
  }
  return true;
}

void StentDisplay::colourModel() {
  vtkActor* model = m_host.modelActor();
  Vec3d direction;
  if (!model || !m_stent || !m_stent->getWorkingDirection(direction)) {
    restoreModel();
    return;
  }
  if (model != m_colouredModel) {
    restoreModel();
    m_colouredModel = model;
    // Saved once per model, before it is first coloured. Saving it on a later call would keep the
    // coloured mapper as if it were the model's own.
    m_savedModelDisplay = model->GetMapper();
  }
  if (!m_savedModelDisplay) return;
  // Coloured anew when the direction, the scan or its placement change.
  std::ostringstream signature;
  signature.precision(17);
  // The address of the input shows a swapped scan and its modification time one changed in place.
  // A missing input or transform counts as time 0.
  signature << direction[0] << ' ' << direction[1] << ' ' << direction[2] << ' '
            << m_savedModelDisplay->GetInputDataObject(0, 0) << ' '
            << (m_savedModelDisplay->GetInputDataObject(0, 0)
                    ? m_savedModelDisplay->GetInputDataObject(0, 0)->GetMTime()
                    : 0)
            << ' ' << (model->GetUserTransform() ? model->GetUserTransform()->GetMTime() : 0);
  if (signature.str() == m_colouredFor) return;
  // Each colouring starts from the saved mapper, so that colorBackcut is given the model as it was
  // and not its previous result.
  model->SetMapper(m_savedModelDisplay);
  // The signature is kept only on success, so a failed colouring is tried again at the next
  // refresh.
  if (colorBackcut(model, direction.data())) m_colouredFor = signature.str();
}

// Can be called repeatedly: after the first call there is no model left to restore. Clearing the
// signature makes the next colourModel do its work anew.
void StentDisplay::restoreModel() {
  if (m_colouredModel && m_savedModelDisplay) m_colouredModel->SetMapper(m_savedModelDisplay);
  m_colouredModel = nullptr;
  m_savedModelDisplay = nullptr;
  m_colouredFor.clear();
}

// --- A computation ---

void StentDisplay::showPreview(vtkSmartPointer<vtkPolyData> mesh) {
  m_resultPreview->ensureActor();
  setObjectTypeString(m_resultPreview.get(), u"Stent-Preview");
  m_resultPreview->setPolyData(std::move(mesh));
  // The one result object is reused for each new mesh, so its actor is added only if the renderer
  // does not have it yet. Mucosa solids, in contrast, get a new object each.
  addOnce(renderer(), m_resultPreview->getActor());
  requestRender();
}

void StentDisplay::addMucosaSolid(vtkSmartPointer<vtkPolyData> solid) {
  auto object = std::make_unique<oxaVolumePolyData>();
  setObjectTypeString(object.get(), u"Mucosa-Support-Solid");
  object->setPolyData(std::move(solid));
  setElementColour(object.get(), MucosaSupport);
  addOnce(renderer(), object->getActor());
  m_previewObjects.push_back(std::move(object));
  requestRender();
}

void StentDisplay::removePreviewActors() {
  vtkRenderer* view = renderer();
  if (!view) return;
  // Only the actors leave the renderer; the objects and their meshes are kept. A later showPreview
  // adds the result's actor again.
  for (const auto& object : m_previewObjects) {
    if (object && object->getActor()) view->RemoveActor(object->getActor());
  }
  if (m_resultPreview->getActor()) view->RemoveActor(m_resultPreview->getActor());
}

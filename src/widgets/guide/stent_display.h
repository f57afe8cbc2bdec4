#pragma once

#include <vtkNew.h>
#include <vtkSmartPointer.h>
#include <vtkWeakPointer.h>

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "guide/design/design_points.h"
#include "widgets/guide/stent_signals.h"
#include "widgets/guide/stent_view_host.h"
#include "widgets/view_attachment.h"

class oxaStent;
class oxaVolumePolyData;
class vtkActor;
class vtkCellPicker;
class vtkConeSource;
class vtkMapper;
class vtkObject;
class vtkPolyData;
class vtkRenderer;
class vtkTransform;
class vtkTransformPolyDataFilter;
struct StentElement;

namespace tinyxml2 {
class XMLElement;
}

/// The template design in the 3-D view: an `oxaVolumePolyData` for each element, built from the
/// element's points and values, the preview of a template being computed with the plates of its
/// mucosal supports, the marker of the point under the mouse, and the model scan coloured by its
/// back-cuts while the elements are shown.
///
/// It keeps no copy of the design: before each render of its view it draws the design as it is
/// then, rebuilding an element only when its points or values have changed, so that any change of
/// the design only needs a render. For the GUI thread.
class StentDisplay final : public ViewAttachment {
 public:
  explicit StentDisplay(IStentViewHost& host);
  ~StentDisplay() override;
  StentDisplay(const StentDisplay&) = delete;

  /// Draws into the view's renderer from its next render on. Null detaches.
  void attachView(IWidgetView* view);
  oxaStentSignals& stentSignals() { return m_signals; }

  /// Brings the elements, their colours and opacities and the model's colouring up to date.
  /// Does not render.
  void refresh();

  // --- Elements ---

  /// The display object of the element with that type; null for none.
  oxaVolumePolyData* findElementByType(const QString& type) const;
  /// That of the element named by the node; null for null and for none.
  oxaVolumePolyData* findElementOfNode(const tinyxml2::XMLElement* node) const;
  /// Builds the element's preview from its points and shows it, or hides it. False when the
  /// object is null or the points give no preview.
  bool showElementPreview(const StentElement& element, oxaVolumePolyData* object, bool visible);
  /// False, leaving it, for a null object and a kind without colour.
  static bool setElementColour(oxaVolumePolyData* object, int kind);
  /// The preview of the element being worked on, with marks in place of a preview that its
  /// points do not give; null without points.
  vtkSmartPointer<vtkPolyData> getCurrentElementPolyData() const;
  /// Shows that preview through the current element's object. False without one.
  bool updateCurrentElementDisplay();
  /// Every element takes its kind's colour; the current one stands out where its kind has
  /// several.
  void refreshElementColours(bool render);
  /// The elements of other kinds than the one at work fade.
  void updateElementOpacities();
  /// Shows or hides the elements; while they are shown the model scan is coloured by its
  /// back-cuts, and hiding them gives it its own colours back. Always true.
  bool setElementsVisible(bool visible);
  bool elementsVisible() const { return m_elementsShown; }

  // --- A computation ---

  /// The template as the computation has it now, in place of the last one shown.
  void showPreview(vtkSmartPointer<vtkPolyData> mesh);
  /// A mucosal support's plate, shown until the preview goes.
  void addMucosaSolid(vtkSmartPointer<vtkPolyData> solid);
  /// Takes the preview and the plates out of the view; the objects stay.
  void removePreviewActors();
  const oxaVolumePolyData& resultPreview() const { return *m_resultPreview; }
  const std::vector<std::unique_ptr<oxaVolumePolyData>>& previewObjects() const {
    return m_previewObjects;
  }

  // --- The mouse ---

  /// A press at the display point: the design's change by its state (see the widget). True
  /// when it moved the current point, placed a clamp or was refused with a message.
  bool picked(double x, double y);
  /// A move of the mouse while the current point is held.
  bool dragTo(double x, double y);
  /// The mouse without a button: the point under it is marked and becomes current, so that a
  /// press drags it. True when the view has to render.
  bool hover(double x, double y);
  /// The point of the current kind whose marker is under the display point, nearest to the camera,
  /// becomes current; a marker behind the model's surface there is out of sight and not taken.
  bool pickPointMarker(double point[3], double normal[3], int x, int y);
  /// The marker's tip on the point, along its normal. Always true.
  bool placePointMarker(const DesignPoint& point);
  /// Whether the marker is in the view.
  bool markerShown() const;
  /// The end of a drag: one undo step that moves the point from `from` to `to`.
  void moveMeshMarker(const DesignPoint& from, const DesignPoint& to, int kind) {
    m_host.moveMeshMarker(from, to, kind);
  }

 private:
  struct Shown {
    std::unique_ptr<oxaVolumePolyData> object;
    std::string values;
  };

  vtkRenderer* renderer() const;
  void requestRender();
  void onRender(vtkObject*, unsigned long, void*);
  void dropElements();
  std::string valuesOf(const StentElement& element) const;
  bool hasOwnColour(const oxaVolumePolyData& object) const;
  void colourModel();
  void restoreModel();
  void ensureMarker();
  std::optional<DesignHit> pickElement(const oxaVolumePolyData& object, int x, int y) const;
  // The press's parts, by the design's current kind.
  void logPickedElement(int x, int y) const;
  /// The sleeve support nearest to the camera under the point becomes current.
  void chooseSleeveSupport(int x, int y, const Point3d& eye);
  /// Of the elements that a wire or an arch may start on, and the model, the hit nearest to the
  /// camera.
  std::optional<DesignHit> nearestPick(int x, int y, const Point3d& eye) const;
  DesignHit heldPointInViewPlane(double x, double y) const;

  IStentViewHost& m_host;
  oxaStentSignals m_signals;
  oxaStent* m_stent = nullptr;
  std::map<QString, Shown> m_elements;
  std::unique_ptr<oxaVolumePolyData> m_resultPreview;
  std::vector<std::unique_ptr<oxaVolumePolyData>> m_previewObjects;
  bool m_elementsShown = false;

  vtkWeakPointer<vtkRenderer> m_observed;
  unsigned long m_renderObserver = 0;

  // The model's own display while it is coloured, and what it was coloured for.
  vtkWeakPointer<vtkActor> m_colouredModel;
  vtkSmartPointer<vtkMapper> m_savedModelDisplay;
  std::string m_colouredFor;

  vtkSmartPointer<vtkCellPicker> m_markerPicker;
  vtkSmartPointer<vtkActor> m_markerActor;
  vtkSmartPointer<vtkConeSource> m_markerSource;
  vtkSmartPointer<vtkTransformPolyDataFilter> m_markerFilter;
  vtkSmartPointer<vtkTransform> m_markerTransform;
};

#pragma once

#include <vtkSmartPointer.h>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

#include "guide/compute/guide_fingerprint.h"
#include "guide/compute/guide_thread.h"
#include "kernel/base/vertex.h"
#include "planning/export/exported_template.h"
#include "planning/objects/object_subjects.h"

class CFlatMesh;
class CTarveluneDoc;
class ON_Object;
struct ON_UUID;
class StentDisplay;
class vtkPolyData;
class oxaPolyData;
class oxaStent;
class oxaImplant;
class oxaStentWidget;
struct DesignPoint;
struct ModelPickContext;
enum class BoneView;
enum class PickOutcome;

/// The Template step: the design of the drilling template on the model scan, its commands and
/// undo, and its computation. The design lives in the case as the version's "Stent" object and,
/// for saving, as the version's design text.
class TemplateWorkflow : public IExportedTemplate, public IObjectTemplate {
 public:
  explicit TemplateWorkflow(CTarveluneDoc& doc);
  ~TemplateWorkflow() override;

  /// The design of the current version. Made on first use from the version's design text, or with
  /// `restore` from its parent version's when it has none.
  oxaStent* getStent(bool restore = true);
  const oxaStent* design() override { return getStent(true); }
  /// The design of the current version where it has been made; null, making none, where not.
  oxaStent* findStent() const;
  /// Writes the design into the version's design text, from which it is read on opening.
  void storeDesign();
  /// Takes the design of that id out of the case with the version's design text, which is
  /// returned, and puts an empty design in its place: neither the text nor the parent version's
  /// design brings it back.
  QString deleteDesign(const ON_UUID& id) override;
  /// Replaces the version's design by that of the version it was made from. Without a case file,
  /// or where that version has no design, nothing changes; the user is told of the latter.
  void copyStentFromPreviousVersion();
  /// Undoes that: the design made since goes, and `design` with its text is the version's again.
  void restoreDesign(const ON_Object& design, int layerIndex, const QString& text) override;
  void forgetImplant(const oxaImplant& implant) override;
  void followRenumberedImplant(const oxaImplant& implant, int fromTooth) override;
  std::string sleeveSupportOf(const oxaImplant& implant) override;
  void recallSleeveSupport(const oxaImplant& implant, const std::string& support) override;

  /// A click on the model scan, in the case's coordinates, while the step is open. A change goes
  /// onto the step's undo stack.
  PickOutcome picked(const Point3d& world, const Vec3d& worldNormal, bool altHeld);
  /// The same for a point on any object, or none; `onCurrentArch` puts it into the nearest
  /// segment of the arch being built.
  PickOutcome placePick(const DesignPoint& point, bool onCurrentArch);
  /// The undo step of a dragged point: pushing it moves the point from `from` to `to`.
  void moveMeshMarker(const DesignPoint& from, const DesignPoint& to, int kind);

  /// The design in the 3-D view, which draws it before each render.
  StentDisplay& display();
  /// The widget that hands the 3-D view's mouse to the design, made on first use and given the
  /// view and the design on every call.
  oxaStentWidget* getStentWidget();
  /// Whether that widget has the mouse now.
  bool isStentWidgetOn() const;
  /// A left click on an object in the 3-D view. True when it was the design's: a click on the model
  /// scan while an element kind that is placed by clicks is being designed.
  bool takeDesignClick(const ON_Object* object, const Point3d& world, const Vec3d& worldNormal);
  /// What a pick needs of the case now: the model scan as it is, its placement, the bite spline.
  ModelPickContext pickContext();

  /// The current jaw's template surface: an existing one goes first, after a question unless
  /// `replace`; without `replace` that is all. Then `mesh` becomes it, with its printer's name and
  /// offset, or without a mesh one is imported from a file, where the reduction guide computed
  /// with the template that went goes too. False when nothing was inserted.
  bool insertStentSurface(vtkPolyData* mesh, bool replace);

  /// Asks for the elevation, the width and the prolongation of the surface over the implants along
  /// which the template is split, and puts it in place of the version's earlier ones as
  /// "red.surf-" and its elevation in millimetres. False when nothing was inserted.
  bool insertReductionSurface();
  /// What the reduction surface is built from as the version's values give it, asking nothing;
  /// none where no implant contributes or one has no place on the arch, told with why when `tell`.
  /// Without `tell`, for the computation, the extension and the offsets are those that built the
  /// case's reduction surface where it keeps them.
  std::optional<ReductionSurfaceRequest> reductionRequest(bool tell);

  bool isComputing() const { return !m_thread.isNull(); }
  /// What has changed in the planning since the current jaw's template was computed, one sentence
  /// each; empty while it fits, and for a template that was imported or computed before the
  /// program kept what it was made from.
  QStringList changesSinceComputation() override;
  /// Kept with the template surface, so that a case read back still knows them.
  std::vector<int> sleevesLeftOut() override;
  /// Whether the design's elements are shown: from the opening of the step until it closes or a
  /// template is computed.
  bool showsDesign() const;
  /// The computation thread, while one runs.
  computeStentThread* computation() const { return m_thread; }

 private:
  class Host;
  class ViewHost;
  void addCommands();
  void addStepCommands();
  void addElementTools();
  void addElementBrowsing();
  void addDesignEdits();
  void addFinishCommand();
  void addDimensionSteps();
  void addSleeveSupportSwitches();
  /// Ends the element being built and leaves the design without a kind.
  static void endElement(oxaStent& stent);
  /// Opens or closes the Template step.
  void openDesignStep(bool on);
  /// Brings the 3-D view closer to the model scan when the scan would fill less than half of it.
  void bringModelIntoView(const oxaPolyData& model);
  /// What opening the step took from the views: the four of them and the CT in the 3-D view.
  void giveViewsBack();
  void startComputation();
  /// Where the account asks for it, the user confirms the printer that the template is made for.
  /// False when they declined.
  bool confirmPrinter(oxaStent& stent);
  /// A model scan that was never matched to the CT is calculated on only when the user says so.
  bool confirmScanMatched();
  void computationFinished();
  /// What the computation reads of the design and the case now.
  GuideSnapshot computationSnapshot(oxaStent& stent);
  /// Keeps with the template surface what it was computed from.
  void recordComputedFrom(const GuideFingerprint& fingerprint);
  /// Keeps with the template surface the teeth whose sleeve support it was computed without.
  void recordSleevesLeftOut(const std::vector<int>& teeth);
  /// A computed template becomes the jaw's template surface, counts as exported when it is closed,
  /// and locks the version.
  void takeOverTemplate(oxaStent& stent, const CFlatMesh& mesh,
                        const std::vector<int>& sleevesLeftOut);
  /// The current jaw's reduction guide, computed with the template there was, which would be
  /// printed beside the next; the other jaw's stays.
  void removeReductionGuide();
  bool designStepAvailable() const;
  PickOutcome place(const DesignPoint& point, bool onCurrentArch, bool altHeld);
  std::unique_ptr<ViewHost> makeViewHost();
  void connectProgress();

  /// The model scan as a kernel mesh, kept while the scan's mesh is the same and unchanged.
  struct ModelMesh {
    vtkSmartPointer<vtkPolyData> source;
    unsigned long modified = 0;
    std::shared_ptr<const CFlatMesh> mesh;
  };
  std::shared_ptr<const CFlatMesh> modelMesh(vtkPolyData* source);

  CTarveluneDoc& m_doc;
  std::unique_ptr<Host> m_host;
  std::unique_ptr<ViewHost> m_viewHost;
  std::unique_ptr<StentDisplay> m_display;
  vtkSmartPointer<oxaStentWidget> m_widget;
  ModelMesh m_modelMesh;
  QPointer<computeStentThread> m_thread;
  /// Lives while a computation runs; a question about it closes when it goes.
  std::unique_ptr<QObject> m_runningComputation;
  /// Of the computation that runs.
  std::optional<GuideFingerprint> m_computing;
  bool m_designShown = false;
  /// How the 3-D view showed the CT before the step hid it.
  std::optional<BoneView> m_ctBeforeStep;
};

#pragma once

#include <vtkSmartPointer.h>

#include <QString>

#include <atomic>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/printers/object_printer_repo.h"
#include "catalogue/printers/stent.h"
#include "guide/design/design_points.h"
#include "guide/design/element_kinds.h"
#include "kernel/archive/object.h"
#include "kernel/archive/xform.h"
#include "kernel/base/vertex.h"

class CFlatMesh;
class IStentHost;
class oxaImplant;
class vtkPolyData;
struct SleeveBodyOptions;

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

/// An element of the design at run time: the name of its node ("Clamp-2") and its points.
struct StentElement {
  QString type;
  std::vector<DesignPoint> points;
  /// The implant of a sleeve support; not owned.
  const oxaImplant* implant = nullptr;
  // Its display object, which shows its preview in the 3-D view, belongs to the view's display of
  // the design and finds the element by its type.
};

/// The drilling template of one case version: its design, an XML document of elements by kind,
/// with the state of the design work and the meshes that its computation gave.
///
/// The case file holds only the record version; the design travels as text (`writeDesign`) in the
/// version's attribute "Stent". Everything here is for the GUI thread: a computation works on a
/// snapshot (`takeGuideSnapshot`) and reads only `getComputeState` while it runs.
class oxaStent final : public zarn::IStent, public ON_Object {
  ON_OBJECT_DECLARE(oxaStent);

  static constexpr int kRecordVersion = 2;
  /// The version line of the design text.
  static constexpr int kDesignTextVersion = 2;
  /// `getPrinterOffset` without printer, in micrometres.
  static constexpr int kDefaultPrinterOffset = 33;

  oxaStent();
  oxaStent(const oxaStent& source);
  /// Shares the design document and the printers; the current element and point are dropped, and
  /// the meshes stay the target's own.
  oxaStent& operator=(const oxaStent& source);
  ~oxaStent() override;

  ON_UUID ModelObjectId() const override { return m_objectId; }
  bool IsValid(ON_TextLog* log = nullptr) const override;
  bool Write(ON_BinaryArchive& archive) const override;
  /// Fails for a record version above 2.
  bool Read(ON_BinaryArchive& archive) override;

  /// Not owned; null leaves the defaults.
  void setHost(IStentHost* host) { m_host = host; }
  IStentHost* host() const { return m_host; }

  // --- Printer ---

  void setPrinter(std::shared_ptr<zarn::IObjectPrinter> printer) override;
  std::shared_ptr<zarn::IObjectPrinter> getPrinter() const override;
  void setPrinterRepository(std::shared_ptr<zarn::IObjectPrinterRepo> repository);
  bool hasPrinterRepository() const { return m_printerRepository != nullptr; }
  QString getPrinterName() const;
  /// The printer's correction in whole micrometres, truncated towards zero; 33 without printer.
  int getPrinterOffset() const;

  // --- The computation ---

  /// 0 while a computation may go on, 1 once the user asked it to stop. From any thread.
  int getComputeState() const { return m_computeState.load(); }
  void setComputeState(int state) { m_computeState.store(state); }
  bool provisionalHolder = false;
  /// Micrometres.
  int reductionOffset = 1000;

  const CFlatMesh* getResultMesh() const { return m_resultMesh.get(); }
  /// A new poly data of the computed template, which belongs to the caller; null without one.
  vtkSmartPointer<vtkPolyData> getResultPolyData() const;
  const CFlatMesh* getReductionGuideMesh() const { return m_reductionGuideMesh.get(); }
  /// Both replaced at once by a computation that succeeded; null clears.
  void setResult(std::unique_ptr<CFlatMesh> templateMesh, std::unique_ptr<CFlatMesh> reduction);
  const CFlatMesh* getReductionSurface() const { return m_reductionSurface.get(); }
  void setReductionSurface(std::unique_ptr<CFlatMesh> surface);
  /// Takes over the case's reduction surface, refined for cutting, and the offset in its name;
  /// unless `quiet`, says that the template will be split and asks about the provisional holder,
  /// the first time only: the step opens again after each refusal. Without exactly one such
  /// surface the guide has none.
  void applyReductionSurface(bool quiet);

  // --- The label ---

  /// Empty without a "Labels" node or its text.
  QString getLabel() const;
  /// False without a design document, or when the "Labels" node cannot be made.
  bool setLabel(const QString& text);
  double getLabelDepth() const;

  // --- The design document and its text ---

  /// Makes the default document first when there is none.
  tinyxml2::XMLDocument& getDesignDocument();
  const tinyxml2::XMLDocument* findDesignDocument() const { return m_designDocument.get(); }
  /// Drops the document and the elements and returns a fresh default document.
  tinyxml2::XMLDocument& clearDesign();
  /// "2", a line feed, and the document as indented XML. False when the stream failed.
  bool writeDesign(std::ostream& stream);
  /// Replaces the document by that of a design text, and leaves it as it was when the text is not
  /// one: a version above 2, nothing after the version, or XML that does not parse. The elements
  /// are not rebuilt: call `parseDesign`.
  bool readDesign(std::istream& stream);
  QByteArray writeDesignText();
  bool readDesignText(const QByteArray& text);
  /// Rebuilds the elements from the document. False without a root.
  bool parseDesign();

  // --- Nodes ---

  tinyxml2::XMLElement* findGroupNode(int kind) const;
  tinyxml2::XMLElement* findElementNode(int kind, int index) const;
  tinyxml2::XMLElement* findFirstElementNode(int kind) const;
  /// The first with a null `previous`; every child of the group whose name contains the kind's.
  tinyxml2::XMLElement* findNextElementNode(int kind, tinyxml2::XMLElement* previous) const;
  /// The group node, appended to the root when missing; null without a document root.
  tinyxml2::XMLElement* ensureGroupNode(int kind);
  /// The smallest of 1 to 128 that no element node of the kind carries; 129 when all are taken.
  int getFreeElementNumber(int kind) const;
  /// Mucosal and sleeve supports count all, the others only those with points.
  int countElementsOfType(int kind) const;
  /// The first element of the document with that name.
  bool removeElementNode(const QString& name);

  // --- Elements ---

  std::vector<StentElement>& elements() { return m_elements; }
  const std::vector<StentElement>& elements() const { return m_elements; }
  StentElement* getCurrentElement();
  const StentElement* getCurrentElement() const;
  /// An index into `elements`, or -1 for none.
  void setCurrentElement(int position) { m_currentElement = position; }
  int currentElementPosition() const { return m_currentElement; }
  /// 0 in the label state, -1 without current element, else the number of its type minus 1.
  int getCurrentElementIndex() const;
  StentElement* findElementByType(const QString& type);
  /// The first kind 0 to 10 whose name occurs in the type; 0 for none.
  static int getElementKindOfType(const QString& type);
  /// The same for an element; 0 for null.
  static int getElementKindOfObject(const StentElement* element) {
    return element ? getElementKindOfType(element->type) : NoProcess;
  }
  /// Switches the design to work on a kind; for sleeve supports the first of an implant becomes
  /// current. Always true.
  bool activateElementKind(oxaListOfStentConstructionSubProcesses kind);
  oxaListOfStentConstructionSubProcesses currentKind = NoProcess;
  /// Whether the current element is the last (direction > 0) or first (< 0) of its kind.
  bool isCurrentElementAtEnd(int direction) const;

  // --- The state of the design work ---

  /// Sets the kind being designed; an arch being built is stored when it is left. Returns the old.
  int setElementType(int kind);
  /// Begins an element of the kind (with `create`, or when it has none yet), else makes its first
  /// element current. Labels and sleeve supports begin none.
  void selectElement(int kind, bool create, bool endFirst);
  /// Steps to the next (+1) or previous (-1) element of the kind, round the list.
  void activateAdjacentElement(int direction);
  /// Stores the current element's points when its kind keeps points; an arch of fewer than two
  /// points goes. The current element becomes none. True when points were stored.
  bool commitCurrentElement();
  /// Whether the state offers deleting a point.
  bool hasCurrentElementPoints();
  bool hasCurrentPoint() const;
  int currentPointPosition() const { return m_currentPoint; }
  void setCurrentPoint(int position) { m_currentPoint = position; }
  /// Nil without a "Model" node.
  ON_UUID getModelId();
  /// True when the design has a "Model" node, which now names the model; a model that is not nil
  /// rebuilds the elements.
  bool setModel(const ON_UUID& modelId);
  /// Inserts after `index` (clamped to the last point), at the front for a negative index or an
  /// empty list; an arch of more than four points or none current begins a new arch first.
  void insertElementPoint(const DesignPoint& point, int index);
  /// Takes the element out of the list and its node out of the document.
  void removeElement(int position);
  /// Removes the current point, or the current element when no point of it is current, as also
  /// when its last point goes. A deleted wire, or the last mucosal support, is followed by an
  /// empty one of its kind. False without a current element.
  bool deleteCurrentPointOrElement();
  /// A clamp of four points round the picked tooth: `side` across the arch, `up` from the gum to
  /// the bite, both in the model's coordinates, `molarPos` 0 at the middle of the arch and 1 at its
  /// ends. Each point is laid onto the model along its own direction when it meets it.
  bool createClamp(const DesignPoint& pick, const Vec3d& side, const Vec3d& up, double molarPos,
                   const CFlatMesh* model, const std::optional<ON_Xform>& placement);

  /// The points of the current element, or those being picked while none is current.
  std::vector<DesignPoint>& getCurrentPoints();
  const std::vector<DesignPoint>& pendingPoints() const { return m_pendingPoints; }

  // --- Points found by what they were picked on ---

  /// The element with a point picked on the same object within 0.03 of `point` in that object's
  /// coordinates, the nearest of them; `position` gets its place in the element's points.
  StentElement* findElementPoint(const DesignPoint& point, int* position);
  /// Replaces that point by `to` and makes its element and the point current. False when none
  /// is found.
  bool relocatePoint(const DesignPoint& from, const DesignPoint& to);
  /// The same, and the element's points are written into the design. A dragged point and its
  /// undo move it so.
  bool moveElementPoint(const DesignPoint& from, const DesignPoint& to);
  /// Stores the current points in the element node of kind and index, creating it. False for
  /// index -1; true, changing nothing, without the group node.
  bool writePoints(int kind, int index);
  bool readPoints(const tinyxml2::XMLElement* node, std::vector<DesignPoint>& points) const;

  // --- Element parameters; each acts on the current element ---

  double getFootRadius();
  double getTubeRadius();
  double getFootDistance();
  double getHeight();
  bool setFootRadius(double value);
  bool setTubeRadius(double value);
  bool setFootDistance(double value);
  bool setHeight(double value);
  bool changeFootRadius(double step);
  bool changeTubeRadius(double step);
  bool changeFootDistance(double step);
  bool changeHeight(double step);

  double getOvality() const;
  double getGlueDiam() const;
  double getElementDouble(const char* name) const;
  bool setOvality(double value);
  bool setSleeveSupportValue(const char* name, double value);
  bool changeOvality(double step);
  bool changeSleeveRotation(double step);
  bool changeMesialPlaneRotation(double step);
  bool changeDistalPlaneRotation(double step);
  /// Field 59 "GlueVert", 60 "GlueHoriz", 61 "NumGlue", 62 "GlueDiam"; false for another.
  bool setGlueParameter(int field, double value);
  /// Writes a text into the current element's node, making it from the points when missing.
  bool setElementText(const char* name, const char* text);
  /// The current element's node, made from its points when missing; null when none can be made.
  tinyxml2::XMLElement* currentNodeOrMake();

  /// False, leaving the direction as it was, without the working-direction group.
  bool getWorkingDirection(Vec3d& direction) const;
  bool setWorkingDirection(const Vec3d& direction, bool refresh);

  /// Translated in the context "StentDesign" and posted to the user.
  void postDesignMessage(const char* text) const;

  // --- Sleeve supports ---

  double getTopThickness() const;
  double getBotThickness() const;
  int getNumGlue() const;
  bool getTrimWithModel() const;
  bool getCatchSleeveBelow() const;
  bool getTrimMesial() const;
  bool getTrimDistal() const;
  bool getGlueVert() const;
  bool getGlueHoriz() const;
  bool getCutOut(bool buccal) const;
  bool setTopThickness(double value);
  bool setBotThickness(double value);
  bool changeTopThickness(double step);
  bool changeBotThickness(double step);
  /// `index` -1 is the current element.
  bool setSleeveSupportFlag(const char* name, bool on, int index);
  bool setCutOut(bool on, bool buccal);
  bool setTrim(bool on, bool mesial);
  /// With Alt held it toggles the stop rim instead.
  bool setTrimWithModel(bool on, bool altHeld = false);
  /// Every implant gets its sleeve-support node, and every support is rebuilt. Always true.
  bool updateSleeveSupports();
  /// False only for a null node.
  bool rebuildSleeveSupport(tinyxml2::XMLElement* node, int toothNumber);
  bool removeSleeveSupportOfImplant(const oxaImplant* implant);
  /// An implant renumbered from one tooth to another takes its sleeve support along, with every
  /// value of its own; what the other tooth kept of an implant deleted there goes to the tooth
  /// left, so that the way back restores both. False where neither tooth has a support.
  bool moveSleeveSupport(int fromTooth, int toTooth);
  /// The stored form of the tooth's sleeve support, empty where it has none, from which
  /// `restoreSleeveSupport` brings it back, for an implant whose deletion is undone.
  std::string sleeveSupportText(int toothNumber) const;
  bool restoreSleeveSupport(int toothNumber, const std::string& text);
  bool removeImplantReferences(const oxaImplant* implant);
  /// Always false, as the callers expect.
  bool applyImplantSleeveOptions(const oxaImplant* implant);
  /// The values that the implant's sleeve-support builder takes, from the node or the defaults.
  SleeveBodyOptions readSleeveSupportRecord(const tinyxml2::XMLElement* node) const;

 private:
  tinyxml2::XMLDocument& makeDefaultDocument();
  tinyxml2::XMLElement* sleeveTargetNode(int index);
  double readSleeveValue(const char* name, double fallback, const char* setting) const;
  bool setRangedNumber(const char* name, double value, double upper, const char* limitMessage,
                       bool isTube);
  bool stepSleeveRotation(const char* name, double step, double limit);
  QString setting(const char* name) const;

  IStentHost* m_host = nullptr;
  std::shared_ptr<tinyxml2::XMLDocument> m_designDocument;
  std::shared_ptr<zarn::IObjectPrinterRepo> m_printerRepository;
  std::vector<StentElement> m_elements;
  int m_currentElement = -1;
  int m_currentPoint = -1;
  std::vector<DesignPoint> m_pendingPoints;
  std::atomic<int> m_computeState = 0;
  std::unique_ptr<CFlatMesh> m_resultMesh;
  std::unique_ptr<CFlatMesh> m_reductionGuideMesh;
  std::unique_ptr<CFlatMesh> m_reductionSurface;
  /// Whether the user was asked about the provisional holder.
  bool m_holderAsked = false;
  ON_UUID m_objectId;
};

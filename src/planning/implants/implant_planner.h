#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "anatomy/jaw_split.h"
#include "dialogs/implants/implant_selection.h"
#include "implants/implant_environment.h"
#include "kernel/archive/uuid.h"
#include "kernel/base/vertex.h"
#include "planning/alignment/case_rows.h"
#include "planning/implants/catalogue_abutments.h"
#include "planning/objects/object_subjects.h"

class CTarveluneDoc;
class ON_3dVector;
class ON_Xform;
class oxaImplant;
class QString;
struct RidgeSite;
struct ToothPosition;

/// An implant as the partner of a remote session describes it. The fields that an older partner
/// leaves out are none.
struct PartnerImplant {
  int quadrant = 0;
  int position = 0;
  std::string company;
  std::string series;
  std::string length;
  std::string diameter;
  std::optional<std::string> surface;
  std::optional<std::string> orderCode;
  std::optional<std::string> abutmentOrderCode;
  std::string implantId;
  std::string bodyId;
  /// Where a new implant is stood on the bone.
  Point3d point;
};

/// The implants of the current version: how they are found, inserted at a tooth, edited from the
/// catalogue, stood at the arch, shown in the views and removed. One tooth holds at most one
/// implant; every insertion there edits the implant that stands there.
///
/// An insertion or edit that the catalogue or the fixation-pin limit refuses changes nothing: the
/// implant that stood at the tooth stays as it was, and only one made for the insertion goes again.
class ImplantPlanner final : public IObjectImplants, private ImplantObserver {
 public:
  explicit ImplantPlanner(CTarveluneDoc& doc);
  ~ImplantPlanner() override;
  ImplantPlanner(const ImplantPlanner&) = delete;

  // Finding.

  /// By universal tooth number.
  std::vector<oxaImplant*> getImplants() const;
  /// The same as the tooth chart and the consistency check are told of them.
  std::vector<PlacedImplant> placedImplants() const;
  oxaImplant* findImplantByPosition(int quadrant, int position) const;
  /// Those that are no fixation pins; `pins` receives the number of those that are.
  int countImplants(int* pins = nullptr) const;
  /// Where a fixation pin or screw of the makers that number theirs stands among those of its
  /// kind in the version, counted from 1 along the universal tooth numbers; 0 for any other.
  int getFixationIndex(const oxaImplant& implant) const;
  /// Whether one more of the partner's fixation pins is allowed; unless `silent`, a refusal is
  /// shown.
  bool canInsertFixationPin(bool silent) const;

  // Inserting and editing.

  /// What the implant dialog is told beside the selection it edits.
  struct DialogRequest {
    bool partnerEdition = false;
    bool noMorePins = false;
    int kit = 0;
  };
  /// Runs the implant dialog on the selection; false when the user refuses. Tests replace it.
  std::function<bool(ImplantSelection&, const DialogRequest&)> selectImplant;

  /// How a new implant is stood.
  enum class Standing {
    /// In the bone below its place (`boneSiteBelow`); where there is none it is not made, and the
    /// user is told which and why.
    InBone,
    /// At its place, for a caller that moves it.
    ByCaller,
    /// At its place, which the user chose, into the jaw along the bite plane's normal, whatever
    /// the bone there; the caller tells the user what it meets (`standingWarnings`).
    AtPoint,
  };

  /// Edits the implant at the tooth (`atPosition`) or the active one, through the dialog unless
  /// `skipDialog`; without one there, a new implant is made, in the bone below `at` or else below
  /// the tooth's place on the arch. Returns the implant inserted or edited, or else the one that
  /// stood there unchanged (null when there was none).
  oxaImplant* insertImplantAtPosition(int quadrant, int position, bool atPosition, bool skipDialog,
                                      const Point3d* at = nullptr,
                                      Standing standing = Standing::InBone);
  /// Gives the implant at the tooth, made when missing, the article of the selection, completed
  /// from the catalogue; a new one stands below `at`, or else below the tooth's place on the arch.
  /// Null when the catalogue lacks it, a fixation pin is refused or a new implant finds no bone.
  oxaImplant* insertImplantFromDescription(int quadrant, int position,
                                           const ImplantSelection& selection,
                                           Standing standing = Standing::InBone,
                                           const Point3d* at = nullptr);
  /// A copy of the source's article at the tooth, or the built-in default without a source; a new
  /// one stands below the point or at it, as `standing` says.
  oxaImplant* insertImplantFromCatalogue(const oxaImplant* source, int quadrant, int position,
                                         const Point3d& point,
                                         Standing standing = Standing::InBone);
  /// A new implant where the three slice planes cross, at the free tooth nearest to that point on
  /// the arch, stood there as `Standing::AtPoint` stands it and made the active one: of the active
  /// implant's article, or else of the one that the user chooses. Where the crossing lies nearer
  /// to an implant's shoulder than that implant's diameter, the user is asked first whether to go
  /// on. Null, changing nothing, without a crossing, an arch's free tooth or the user's consent.
  oxaImplant* addImplantAtSliceCrossing();
  /// An implant at each tooth that the tooth chart has marked and that has none, of the article
  /// of the active implant (or the built-in default). Returns how many were made.
  int updateAllImplants();
  /// Gives the implant at the tooth, made when missing, the partner's article and ids, completed
  /// from the catalogue; a new one stands on the bone at the point, one that stood there stays
  /// where it is. Null, with the case unchanged, where the catalogue lacks the article or an id
  /// is another object's.
  oxaImplant* takePartnerImplant(const PartnerImplant& description);
  /// The implant at that place, made in the current version when there is none.
  oxaImplant& getOrCreateImplant(int quadrant, int position);
  /// Takes the implant at the tooth out of the case and the views. False when none stands there.
  bool deleteImplantAtPosition(int quadrant, int position);
  /// Moves the implant to another tooth as a step that can be undone, and marks the case modified.
  /// False, changing nothing, for its own tooth, a tooth that another implant of the version
  /// holds, or an implant or version that may not be edited.
  bool renumberImplant(oxaImplant& implant, int quadrant, int position);

  // Geometry.

  /// Stands the implant at the point along the bite plane's normal, into the jaw, turned to face
  /// the arch. False for an implant without a model.
  bool placeImplantAtPoint(oxaImplant& implant, const Point3d& point, bool showInViews);
  /// The same on the bone below the point: its shoulder on the crest, in the middle of the ridge,
  /// tilted across the arch as the ridge runs (`findRidgeSite`). Without a CT or an arch, or where
  /// no bone is found, at the point as `placeImplantAtPoint` stands it.
  bool placeImplantOnSurface(oxaImplant& implant, const Point3d& point, bool showInViews);
  /// Where a new implant of that length and diameter stands below the point, as
  /// `placeImplantOnSurface` stands it. None where the CT shows no bone there that its body would
  /// lie in; `why` then says so in a sentence that names the tooth.
  std::optional<RidgeSite> boneSiteBelow(int quadrant, int position, const Point3d& point,
                                         double length, double diameter, QString& why) const;
  /// A new implant at the tooth, stood on the bone below the point and made the active one. The
  /// tooth buttons then leave the state in which positions are chosen.
  void insertImplantAtTooth(ToothPosition tooth, const Point3d& point);
  /// Turns the implant about its axis so that the direction `oralBuccal` of its model points
  /// across the arch, away from its inside. False, changing nothing, without a model or an arch,
  /// or where that direction runs along the axis.
  bool orientToArch(oxaImplant& implant, const ON_3dVector& oralBuccal);
  /// The FDI number of the tooth nearest to the point along the current jaw's arch, 0 without
  /// one; `side` as `tooth_geometry::ToothAtPoint::side`.
  int getToothNumberAtPoint(const Point3d& point, const Vec3d& direction, int& side) const;
  /// The tooth's point on the current jaw's arch; none without an arch.
  std::optional<Point3d> getToothPointOnSpline(int quadrant, int tooth) const;
  /// The point of the tooth's place on the current jaw's arch, whichever jaw its quadrant names:
  /// a quadrant other than 1 to 4 gives the first place. None without an arch.
  std::optional<Point3d> getDefaultToothPoint(int quadrant, int tooth) const;

  // Views.

  /// Gives the implant its box and abutment widgets in every view, switched as the display says.
  void showInViews(oxaImplant& implant) override;
  void placeParts(const oxaImplant& implant) override {
    m_catalogueAbutments.placeAtImplant(implant);
  }
  void removeParts(const oxaImplant& implant) override {
    m_catalogueAbutments.removeObjectsOf(implant);
  }
  /// The implant's widgets follow a change of its sizes, kit or sleeve.
  void refreshInViews(oxaImplant& implant);

  // The middle toolbar's sleeve entries. Both mark the case modified; false changes nothing.

  /// The outer diameter in whole hundredths of a millimetre, rounded half up.
  bool setOuterSleeveDiameter(oxaImplant& implant, double diameter);
  /// Any distance, negative ones too, as the kit's chooser offers them; the same one is no change.
  bool setSleeveDistance(oxaImplant& implant, double distance);

  /// Whether all implants are of one system and series, and otherwise whether the user approves
  /// them all the same; the approval of the implants step asks it. Tests replace it.
  std::function<bool()> approveInconsistentImplants;
  /// Whether the implants are of one company, and but for fixation pins of one series.
  bool areImplantsConsistent() const;

  /// The surfaces of the implants' catalogue abutments, add-ons and scan bodies.
  CatalogueAbutments& catalogueAbutments() { return m_catalogueAbutments; }

  /// The implants are set parallel to the master's prosthetic axis while this is on.
  bool parallelMode = false;
  ON_UUID parallelMaster = {};
  /// The master of the parallel mode; null outside it or when the master has gone.
  oxaImplant* getParallelMaster() const;
  /// Turns the implant about the middle of its shoulder until its prosthetic axis is parallel to
  /// the master's, as one step of undo. A locked implant, or one whose abutment gives no axis, is
  /// left as it is and the user is told why. False when nothing turned.
  bool makeParallelToMaster(oxaImplant& implant);
  /// Out of the current jaw along the bite plane's normal.
  Vec3d jawDirection() const;

 private:
  bool placeImplant(oxaImplant& implant, const Point3d& point, const Vec3d& direction,
                    bool showInViews);
  /// The placement turned about the axis `direction` through `point` so that the model's
  /// `oralBuccal` follows the arch; as it was without an arch.
  ON_Xform turnedToArch(const ON_Xform& placement, const ON_3dVector& oralBuccal,
                        const Point3d& point, const Vec3d& direction) const;
  bool runDialog(ImplantSelection& selection, const DialogRequest& request);
  /// Where a new implant of the article stands below the point; none, with the user told which
  /// implant and why, where there is no bone for it.
  std::optional<RidgeSite> siteForNewImplant(const oxaImplant& article, const Point3d& point);
  /// Stands a new implant as `standing` says, at the site found for it or at the point.
  void standNewImplant(oxaImplant& implant, const std::optional<RidgeSite>& site,
                       const Point3d& point, Standing standing);
  /// Whether implants may be added to the current version: not while it is locked or read only.
  bool mayChangeVersion() const;
  bool mayEdit(const oxaImplant& implant) const;

  // ImplantObserver
  void sleeveChanged(oxaImplant& implant) override;
  void abutmentNoLongerFits(oxaImplant& implant) override;
  void abutmentChanged(oxaImplant& implant) override;
  void abutmentAddOnChanged(oxaImplant& implant) override;
  void scanBodyOutdated(oxaImplant& implant) override;
  void scanBodyChanged(oxaImplant& implant) override;
  bool isInCase(const oxaImplant& implant) const;
  /// Where the jaws part in the case's CT, about its arch (`findCaseJawSplit`), as `m_rows` reads
  /// them.
  std::optional<JawSplit> caseJawSplit() const;

  CTarveluneDoc& m_doc;
  mutable CaseRowsSearch m_rows{m_doc};
  CatalogueAbutments m_catalogueAbutments{m_doc};
};

#pragma once

// The computation of a template, one stage a source: the run that holds its state while it goes.

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <future>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "guide/compute/element_geometry.h"
#include "guide/compute/guide_checks.h"
#include "guide/compute/guide_computation.h"
#include "guide/compute/guide_frame.h"
#include "guide/compute/scan_checks.h"
#include "guide/compute/scan_preparation.h"
#include "guide/compute/template_parts.h"
#include "guide/mucosa/mucosa_support.h"
#include "guide/split/connector_cones.h"
#include "guide/split/elevation_search.h"
#include "guide/split/template_split.h"
#include "guide/split/unheld_pieces.h"
#include "implants/bodies/sleeve_body_stages.h"
#include "kernel/base/log.h"
#include "kernel/boolean/repair/mend_solid.h"
#include "kernel/boolean/unite_meshes.h"
#include "kernel/mesh/flat_mesh.h"

namespace guide_run {

inline QString tr(const char* text, const char* disambiguation = nullptr, int n = -1) {
  return QCoreApplication::translate("StentConstruction", text, disambiguation, n);
}

inline void print(const char* line) { logfile::diagnostics() << line; }

// "A", "A and B", "A, B and C".
inline QString listedNames(const QStringList& names) {
  if (names.size() < 2) return names.join(QString());
  return tr("%1 and %2").arg(names.mid(0, names.size() - 1).join(tr(", ")), names.back());
}

// How many rings of polygons around a fault its mending takes out at most.
constexpr int kMendRings = 4;

/// The run ends by throwing one of these; nothing of a template that is not whole escapes.
struct Stop {
  GuideStatus status;
  QString message;
};

struct Body {
  std::unique_ptr<CFlatMesh> mesh;
  QString what;  ///< For the user: "Clamp-2", "the sleeve support of tooth 36".
  /// The implant, by its place in the snapshot, whose sleeve support it is; -1 for the rest.
  int implant = -1;
};

inline bool hasPolygons(const CFlatMesh* mesh) { return mesh && mesh->getNumberOfPolygons() > 0; }

// Intermediate meshes for whoever looks into a computation with the kernel's log on.
inline void dump(const CFlatMesh* mesh, const std::string& name) {
  if (mesh && logfile::isLogging()) mesh->writePolFile(logfile::debugPath(name));
}

// The stages of the template itself, for whoever follows a computation with the kernel's log on.
inline void dumpLogged(const CFlatMesh* mesh, const std::string& name) {
  if (mesh && logfile::isLogging()) mesh->writePolFile(logfile::debugPath(name));
}

class Run {
 public:
  // The mucosal supports start at once and are computed while the rest is built.
  Run(const GuideSnapshot& snapshot, GuideObserver& observer, TemplateTakeBack& takeBack)
      : m_snapshot(snapshot), m_observer(observer), m_takeBack(takeBack), m_mucosa(snapshot) {}

  GuideResult compute();

 private:
  const GuideElementSnapshot* findWire(int kind) const;
  /// The steps that the design takes, with one more for a second wire.
  void setProgressRange(bool bothWires);
  /// The template from its elements: their union with the scan taken away, the parts that join it
  /// after that, the mucosal supports and the label, and the bores cut.
  std::unique_ptr<CFlatMesh> buildTemplate(const GuideElementSnapshot* lingual,
                                           const GuideElementSnapshot* buccal);
  /// Checks the solid template against the scan, takes out its fine facets and, without a
  /// reduction guide, takes it back into the case.
  void checkAndTakeBack(std::unique_ptr<CFlatMesh>& guide, const CFlatMesh* reductionGuide,
                        bool onePart);
  /// Where the implant, by its place in the snapshot, stands for the user: its tooth, or which of
  /// those at its tooth it is.
  QString implantAt(int implant) const;
  void step() { m_observer.setProgressValue(++m_progress); }
  /// Passes over the steps up to `value` that the design did not take.
  void skipTo(int value) {
    if (value <= m_progress) return;
    m_progress = value;
    m_observer.setProgressValue(m_progress);
  }
  void stopTest() const {
    if (m_observer.isCancelled()) {
      throw Stop{GuideStatus::cancelled, tr("The template computation was cancelled.")};
    }
  }
  void preview(const CFlatMesh* mesh) const {
    if (hasPolygons(mesh)) m_observer.preview(*mesh);
  }
  [[noreturn]] static void fail(const QString& message) {
    throw Stop{GuideStatus::failed, message};
  }

  /// Builds the elements' solids and the sleeves' bodies at once, before they are added in their
  /// order.
  void buildAllElements(const GuideElementSnapshot* lingual, const GuideElementSnapshot* buccal);
  std::unique_ptr<CFlatMesh> buildElement(const GuideElementSnapshot& element,
                                          NurbsCurves* curves = nullptr);
  void addElements(int kind);
  void addImplants();
  void addWires(const GuideElementSnapshot* lingual, const GuideElementSnapshot* buccal);
  const iTorv::NurbsSurf* longestArch(double* length) const;
  void logAllSolids();
  std::unique_ptr<CFlatMesh> unite(std::vector<Body>& bodies, const QString& failure);
  /// The mesh of a union of the bodies, or the failure named by the body that could not be added.
  std::unique_ptr<CFlatMesh> unitedOrFail(MeshUnion united, const std::vector<Body>& bodies,
                                          const QString& failure);
  /// The bores are united while the template is built, to be cut from it at the end.
  void startBoreUnion();
  /// Their union, and where it was made, the union ready to be taken away.
  struct BoreUnion {
    MeshUnion united;
    std::optional<BooleanOperand> operand;
  };
  /// Starts the scan's offset, held near the elements, while they are united.
  void startOffset();
  /// The scan's offset held near the elements, and whether any of them reaches over the scan's
  /// border: the body, whose surface lies on theirs, can do so only then.
  struct EarlyOffset {
    PreparedScan prepared;
    bool partsReachOver = false;
    /// The offset made ready to be taken away, where no curtain can change it.
    std::optional<BooleanOperand> operand;
  };
  /// The scan as it is taken away from the body: the offset made while the body was built, or,
  /// where the body reaches over the scan's border, the scan with its curtain, offset anew. Keeps
  /// what its preparation found for the checks and the warnings.
  PreparedScan scanToTakeAway(const CFlatMesh& body, EarlyOffset& offset);
  /// `readyBody`, where given, is the body made ready to have the scan taken from it.
  std::unique_ptr<CFlatMesh> subtractScan(const CFlatMesh& body,
                                          std::optional<BooleanOperand> readyBody,
                                          EarlyOffset offset);
  void addMucosaSupports(std::unique_ptr<CFlatMesh>& guide);
  void engraveLabel(std::unique_ptr<CFlatMesh>& guide);
  /// Where the label's letters point their tops: away from the teeth, along the working
  /// direction, or where a new design puts it for the jaw.
  Vec3d labelUp() const {
    return m_snapshot.workingDirection.value_or((m_snapshot.lowerJaw ? 1 : -1) * m_snapshot.caseZ);
  }
  std::unique_ptr<CFlatMesh> cutBores(std::unique_ptr<CFlatMesh> guide);
  /// Keeps the template's largest part; fails when no sleeve support is left joined to it.
  void keepJoinedPart(std::unique_ptr<CFlatMesh>& guide);
  /// The implants, by their place in the snapshot, whose sleeve support no element's solid reaches,
  /// directly or through another support.
  std::set<int> unreachedSupports() const;
  /// How the template holds the sleeve support of an implant: whether any of it is left, and the
  /// share of the wall that the sleeve sits in that it keeps.
  struct SupportHold {
    bool touched = false;
    double seat = 0;
  };
  /// Below this share of the wall that the sleeve sits in, the template does not hold the
  /// sleeve: a tenth of a 5 mm sleeve is a ring of half a millimetre.
  static constexpr double kLeastSeat = 0.1;
  /// Of the implant by its place in the snapshot; a support without a body counts as held whole.
  SupportHold holdsSupport(const CFlatMesh& guide, int implant) const;
  /// The share of the wall of the implant's bore, within the support's reach along its axis,
  /// that the template keeps.
  double seatHeld(const CFlatMesh& guide, int implant, const CFlatMesh& support) const;
  /// Mends what keeps the part, named `what`, from being one solid; fails where that cannot be
  /// done.
  void makeSolid(std::unique_ptr<CFlatMesh>& part, const QString& what, bool onePart);
  /// The rounds of the mending and what they are judged by.
  void mendIntoSolid(std::unique_ptr<CFlatMesh>& part, const QString& what, bool onePart);
  /// A round of the mending is a step of the progress, after which a cancel is honoured; the
  /// mending takes no more steps than it keeps.
  void mendingStep() {
    if (m_progress < m_mendingEnd) step();
    stopTest();
  }
  /// A part as the mending left it, with its faults and how many of them count.
  struct MendedPart {
    std::unique_ptr<CFlatMesh> part;
    Mesh::SolidFaults faults;
    int left = 0;
    std::size_t places = 0;  ///< How many of the unchecked places it has.
    std::size_t fills = 0;   ///< How many of the fillings off the fitting side it has.
  };
  /// The rounds of mending that cut back to the clearance what the patches bring too near and cut
  /// the folds away; `uncheckedPlaces` gets where patches were taken unchecked. Gives the part of
  /// the fewest faults that the rounds saw.
  MendedPart mendInRounds(std::unique_ptr<CFlatMesh>& part, Mesh::SolidFaults& faults,
                          std::vector<Box3f>& uncheckedPlaces, bool onePart);
  /// Accepts a mended patch that keeps the clearance from the scan, or the given one, less the
  /// judge's 0.5 µm; elsewhere the clearance of the elements there.
  MendCheck keepsClearance(std::optional<double> clearance = std::nullopt) const;
  /// How far a patch closed anew may lie from the surface that it replaces: on the fitting side no
  /// farther than would change how the template seats.
  FillBound fitsTheScan() const;
  /// Mends the part's faults: folds that rounding left among facets finer than a few micrometres
  /// by local changes of those facets, the rest by patches (`mendSolidFaults`).
  Mesh::SolidFaults mendFaults(CFlatMesh& part, const MendCheck& keeps,
                               std::vector<Box3f>* mended = nullptr,
                               std::vector<FillOff>* fillsOff = nullptr) const;
  /// The least clearance that the elements about the boxes keep.
  double leastClearanceIn(const std::vector<Box3f>& boxes) const;
  /// Where the polygons of the part in the boxes do not keep that clearance: the middle of a box
  /// where they do not; none where they keep it in all.
  std::optional<Point3d> placeTooNearIn(const CFlatMesh& part,
                                        const std::vector<Box3f>& boxes) const;
  /// Where faults lie in the clearance's shell, cuts the part back there to the surface at their
  /// depth, which cannot fold; notes the boxes in `places`, and in `m_fillsOff` where that moved
  /// the fitting side off.
  void cutFoldsAway(std::unique_ptr<CFlatMesh>& part, const Mesh::SolidFaults& faults,
                    std::vector<Box3f>& places);
  /// Cuts the folds away before any patch is closed off the fitting side, and mends what the cuts
  /// leave with patches that keep to it; undone where that parts a piece from the part.
  void cutFoldsFirst(std::unique_ptr<CFlatMesh>& part, Mesh::SolidFaults& faults,
                     std::vector<Box3f>& places);
  /// The template's and, where there is one, the reduction guide's warnings.
  void check(const CFlatMesh& guide, const CFlatMesh* reductionGuide);
  std::unique_ptr<CFlatMesh> split(std::unique_ptr<CFlatMesh>& guide);
  /// The template split along one reduction surface, its pins joined and the pieces that no pin
  /// holds taken out, with what of it an elevation can change; nothing told.
  struct SplitAttempt {
    TemplateSplit parts;
    ConnectorOutcome outcome;
    UnheldPieces loose;
    /// The implants, by their place in the snapshot, whose sleeve support lay on the pieces taken
    /// out and not on what the template kept.
    std::vector<int> lost;
  };
  SplitAttempt attemptSplit(const CFlatMesh& guide, const CFlatMesh& surface,
                            int offsetMicrons) const;
  ElevationNeed needOf(const SplitAttempt& attempt) const;
  /// Where the asked split needs another elevation and the case's values for the reduction surface
  /// build the one it holds: the elevation at which the pins hold the template whole.
  std::optional<ElevationSearch> searchElevations(const CFlatMesh& guide, ElevationNeed asked);
  /// Whether the split may search: the progress then keeps a step for each split it may make.
  bool maySearchElevations() const;
  /// Moves the progress past the steps of the splits that the search did not make.
  void skipUnusedSearchSteps();
  /// The case's values for the reduction surface where they build the one the design holds.
  std::optional<ReductionSurfaceRequest> heldSurfaceRequest() const;
  /// For a surface that ends within the template and leaves `uncut` uncut: the extension and the
  /// offsets, widened and prolonged by how far the template lies past its border, with which it
  /// reaches across the whole template; none where no such values were found.
  std::optional<ReachingValues> reachingValues(const CFlatMesh& guide,
                                               std::span<const Point3d> uncut) const;
  /// The refusal of a split that did not go, with what to change.
  [[noreturn]] void refuseSplit(const CFlatMesh& guide, const TemplateSplit& parts);
  /// `otherwise`, or where the search found an elevation, the insertion with it.
  QString elevationChange(const QString& otherwise) const;
  /// Where the search found none, that no elevation does and what else to change; else empty.
  QString noElevationVerdict() const;
  /// Tells of the pieces of the template that no pin holds and of what they took.
  void tellUnheldPieces(const UnheldPieces& loose, const TemplateSplit& parts);
  /// Tells of the sleeve supports that lay on the pieces `taken` from the template and not on what
  /// it `kept`, and leaves out the sleeves that the reduction guide does not hold either; fails
  /// where that leaves the template no sleeve.
  void leaveOutSleevesIn(const CFlatMesh& taken, const CFlatMesh& kept,
                         const CFlatMesh& reductionGuide);

  const GuideSnapshot& m_snapshot;
  GuideObserver& m_observer;
  TemplateTakeBack& m_takeBack;
  int m_progress = 0;
  /// The step at which the mending of the part being mended ends.
  int m_mendingEnd = 0;
  /// The solids of the design, kept after they are united, to tell what reaches a sleeve support.
  std::vector<Body> m_bodies;
  std::vector<Body> m_after;
  std::vector<Body> m_bores;
  NurbsCurves m_arches;
  std::vector<QString> m_warnings;
  std::vector<ScanGap> m_gaps;
  std::vector<ScanSlit> m_slits;
  /// Where the mending closed patches of the fitting side anew off the surface they replaced.
  std::vector<FillOff> m_fillsOff;
  /// Where the scan's loose fragments lie, which the template was not cut from.
  std::vector<Box3f> m_ignored;
  /// Where the sleeve supports lie that the model scan does not trim.
  std::vector<Box3f> m_untrimmed;
  /// Why the template could not be cut back to its clearance after the scan was taken away.
  QString m_cutFailure;
  /// The scan as the template keeps its clearance from it.
  std::unique_ptr<CFlatMesh> m_surface;
  void remember(const Body& body, double clearance = kScanClearance);
  std::vector<GuidePiece> m_pieces;
  MucosaSupportJobs m_mucosa;
  /// Of the elevations tried for the split; none where none was tried.
  std::optional<ElevationSearch> m_elevations;
  /// Those of them at which the surface built none or ended within the template.
  int m_tooShort = 0;
  /// The implants that have a sleeve support, by their place in the snapshot.
  std::vector<int> m_supported;
  /// Those whose support was left out of the template.
  std::set<int> m_leftOut;
  /// What `buildAllElements` made of each element, and the centre lines of each.
  std::vector<std::optional<ElementBuild>> m_builds;
  std::vector<NurbsCurves> m_buildCurves;
  /// What it made of each implant's sleeve: the support, the bore and how it went.
  struct SleeveBuild {
    std::unique_ptr<CFlatMesh> support = std::make_unique<CFlatMesh>();
    std::unique_ptr<CFlatMesh> bore = std::make_unique<CFlatMesh>();
    SleeveBodyResult result;
  };
  std::vector<SleeveBuild> m_sleeves;
  /// The scan as `cleanScanForDifference` makes it, made while the elements are built.
  std::future<PreparedScan> m_cleanScan;
  /// Its offset, made while they are united; it reads them.
  std::future<EarlyOffset> m_offset;
  std::future<BoreUnion> m_boreUnion;
  /// The scan's search tree and rim, made while the template's parts are found.
  std::future<void> m_scanSearch;
};

}  // namespace guide_run

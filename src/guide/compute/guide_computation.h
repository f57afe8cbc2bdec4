#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "guide/compute/guide_snapshot.h"

class CFlatMesh;
struct PlaceNaming;

/// How a computation reports while it runs; called on the computation's thread.
class GuideObserver {
 public:
  virtual ~GuideObserver() = default;
  /// Once, before the first step; values run from 1 to it, and a template that is built reaches
  /// it: steps that the design does not take are passed over.
  virtual void setProgressRange(int maximum) { (void)maximum; }
  virtual void setProgressValue(int value) { (void)value; }
  /// An intermediate mesh to show; it lives only during the call.
  virtual void preview(const CFlatMesh& mesh) { (void)mesh; }
  /// The plate of a mucosal support, as soon as its job has made it; it lives only during the
  /// call.
  virtual void mucosaSolid(const CFlatMesh& mesh) { (void)mesh; }
  /// Tested between the steps and between the attempts of a mending; a boolean in progress is not
  /// interrupted.
  virtual bool isCancelled() const { return false; }
};

/// The steps of the progress that the mending of one part may take, one for each of its rounds:
/// the template's, and after it the reduction guide's where there is one, before the last step.
inline constexpr int kMendingSteps = 10;

enum class GuideStatus {
  built,
  noWire,     ///< Neither wire has two points.
  noBody,     ///< No element gave a solid.
  noScan,     ///< The current jaw has no model scan.
  cancelled,  ///< The user stopped it.
  failed,     ///< A step failed; the message names the element or the tooth.
};

struct GuideResult {
  GuideStatus status = GuideStatus::failed;
  /// Only with `built`; never a partial template.
  std::unique_ptr<CFlatMesh> templateMesh;
  /// The second part of a split template; null without a reduction surface.
  std::unique_ptr<CFlatMesh> reductionGuide;
  /// Why there is no template, for the user; empty with `built`.
  QString message;
  /// What the user should know about a template that was built.
  std::vector<QString> warnings;
  /// The tooth numbers of the implants whose sleeve support was left out of a template that was
  /// built: it holds no sleeve for them.
  std::vector<int> sleevesLeftOut;
  /// How places of a template that was built are named to the user, in the coordinates that it
  /// was computed in.
  std::shared_ptr<const PlaceNaming> naming;

  bool ok() const { return status == GuideStatus::built; }
};

/// Builds the template of the design: the element solids and a support per implant, united,
/// with the scan taken away at a clearance of 0.075 mm, then the supports not trimmed by the scan,
/// the mucosal supports, the label and the bores. Any step that fails ends the computation
/// with the reason, so the result is either the whole template or none. It is computed near the
/// origin wherever the scan lies, and handed back in the case's coordinates as one solid without
/// facets that rounding there folds (`computeInFrameNearOrigin`).
GuideResult computeGuideMesh(const GuideSnapshot& snapshot, GuideObserver& observer);

/// Why a computation failed that could not start a thread, its own or one of its parts': the
/// system has none left to give.
QString noThreadLeftText();

/// The last repair of a template that is still open: two rows of polygons peeled off its rims and
/// the holes of fewer than 50 edges closed. A closed mesh, and null, stay as they are.
void finishGuideMesh(CFlatMesh* mesh);

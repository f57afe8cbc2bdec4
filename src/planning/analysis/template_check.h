#pragma once

#include <QString>
#include <functional>
#include <memory>

class CFlatMesh;
class CTarveluneDoc;
class oxaImplant;
class oxaPolyData;

/// The scan of a manufactured template or of a post-operative model in case coordinates, ready for
/// the fits of pins in it: its edges known and its facets hashed by four mean edges. The console
/// gets the name of the file it came from.
std::unique_ptr<CFlatMesh> prepareScanForPinFits(const oxaPolyData& scan);

/// The head of a report of the realised implants against the planning, with the legend of its
/// directions, for that patient.
QString planningDeviationsHead(const CTarveluneDoc& doc, const QString& patient);

/// The check of a manufactured drilling template: its scan, with check pins standing in its
/// sleeves, comes in as the check surface "CheckSurface-1", is fitted onto the brick, and shows
/// where the template would put each implant. Each found pin leaves "CheckPin" and the implant at
/// its realised place, "CheckImplant"; the deviations go to the clipboard.
class TemplateCheck {
 public:
  /// Enters the check step's commands.
  explicit TemplateCheck(CTarveluneDoc& doc);

  /// Asks for the scan and inserts it as the check surface, reduced to about `maxTriangles`.
  /// Refused, false, while there is one already.
  bool importCheckSurface(int maxTriangles);
  /// Brings the check surface onto the brick of the current jaw, as one undo step. Nothing moves,
  /// and the user learns why, when the brick, its scan surface or a fit is missing.
  void fitCheckSurface();
  /// Deletes the check pins and implants of earlier analyses, as the user's deletions.
  bool removeCheckObjects();
  /// Finds each planned implant's check pin in the check surface and tells the deviations.
  void reportPlanningDeviations();

  /// The part of the brick that a scan of the template shows, in the brick's coordinates: the
  /// sample brick's unless a test gives one of its own. Null when there is none.
  std::function<std::unique_ptr<CFlatMesh>()> brickScanSurface;

 private:
  void addCommands();
  void analyseAndKeepActiveImplant();
  bool checkImplant(const oxaImplant& implant, const CFlatMesh& scan, QString& clipboard);
  void inform(const char* title, const char* text);

  CTarveluneDoc& m_doc;
};

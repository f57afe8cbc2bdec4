#pragma once

#include <QString>
#include <functional>

class CFlatMesh;
class CTarveluneDoc;
class oxaImplant;

/// The precision study after an operation: the post scan of the jaw's model, with scan abutments
/// on the implants, comes in as "PostScanKessat-1"; each abutment found in it gives the implant's
/// realised place ("CheckPin", "CheckImplant") and its deviations from the planning, which go to
/// the console, the clipboard and a result file.
class PostScanAnalysis {
 public:
  explicit PostScanAnalysis(CTarveluneDoc& doc);

  /// Asks for the post scan, reduced to about `maxTriangles`. One already in the case is replaced
  /// only once the new one has come in.
  void importPostScan(int maxTriangles);
  /// Finds each implant's scan abutment in the post scan and tells its deviations.
  void analyzePostScan();
  /// Moves the active implant onto the implant-shaped part of the model scan on its axis, as one
  /// undo step.
  void fitCylinderOnHits();

  /// Shows the result file; the system's program for it unless a test gives another.
  std::function<bool(const QString& path)> openResultFile;

 private:
  bool analyzeImplant(const oxaImplant& implant, const CFlatMesh& scan, QString& clipboard,
                      QString& file);
  void inform(const QString& title, const QString& text);

  CTarveluneDoc& m_doc;
};

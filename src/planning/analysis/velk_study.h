#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "kernel/base/vertex.h"

class CFlatMesh;
class CTarveluneDoc;

/// The fit study about the one implant of the version: the volume beside it, without its cutting
/// geometry and within the study surface, in a box up to a reference level ("ISaTop") and one
/// down to a bottom point ("ISaVol"), each split by a clip surface that the user draws. The user
/// prepares it with the volume designer: volume 1 holds the reference points, volume 2 the curves
/// of the clip surface, volume 3, if it has curves, those of a mucosa surface to study instead of
/// the scan.
class VelkStudy {
 public:
  explicit VelkStudy(CTarveluneDoc& doc);

  void analyzeVelkFit();

  /// The cutting geometry of an order code, in the implant's own frame; null for none. The makers'
  /// bodies, which the program does not bring, by default.
  std::function<std::unique_ptr<CFlatMesh>(const QString& orderCode)> loadCuttingGeometry;

 private:
  struct Setting;
  /// What the study needs of the case; none, with the user told why, when it lacks any of it.
  std::optional<Setting> readSetting();
  /// The implant's frame and the side of the boxes from the arch; false without an arch.
  bool placeBoxes(Setting& setting) const;
  /// The mucosa surface, facing `side`, or the case's first scan; null for none.
  std::unique_ptr<CFlatMesh> studySurface(const CFlatMesh* mucosa, const Vec3d& side) const;
  void removeEarlierResults();

  CTarveluneDoc& m_doc;
};

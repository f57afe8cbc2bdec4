#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "implants/scanbodies/scan_body.h"

/// A scan body that the program knows by its maker's rules. Its mesh is the resource
/// ":/<folder>/<mesh name>" of a lab's external resource file; without it the body fits and is
/// placed, but shows nothing.
class MakerScanBody : public oxaScanBody {
 public:
  MakerScanBody(std::string name, std::string folder, std::string meshName);
  bool loadModel() override { return loadResourceModel(m_meshName, m_folder); }

 protected:
  /// The implant's placement lifted to the top of its model, where it has one.
  static ON_Xform onPlatform(const oxaImplant& implant, const ON_Xform& placement);
  /// The seat on the implant's abutment (`matchOrderCodePatterns`), in the frame of `placement`.
  ON_Xform seated(const oxaImplant& implant, const ON_Xform& placement, bool correct) const;

 private:
  std::string m_folder;
  std::string m_meshName;
};

/// Osstem: by series, turned in 60° steps from its reference 30° off (0, 1, 0).
class OsScanBody final : public MakerScanBody {
 public:
  explicit OsScanBody(std::string name);
  bool selectForImplant(const oxaImplant& implant) const override;
  ON_Xform computePlacement(const oxaImplant& implant) const override;
};

/// B&B: by abutment, else by series; some lifted, the multi-unit ones seated on the abutment.
class BBScanBody final : public MakerScanBody {
 public:
  explicit BBScanBody(std::string name);
  bool selectForImplant(const oxaImplant& implant) const override;
  ON_Xform computePlacement(const oxaImplant& implant) const override;
};

/// Straumann's own: by series and diameter, turned in 90° steps, on the platform.
class StScanBody final : public MakerScanBody {
 public:
  explicit StScanBody(std::string name);
  bool selectForImplant(const oxaImplant& implant) const override;
  ON_Xform computePlacement(const oxaImplant& implant) const override;
};

/// The "Md" bodies for Straumann implants.
class MdScanBody final : public MakerScanBody {
 public:
  explicit MdScanBody(std::string name);
  bool selectForImplant(const oxaImplant& implant) const override;
  ON_Xform computePlacement(const oxaImplant& implant) const override;
};

/// The scan adapter for Straumann implants, reached by name only; seated by measurement from the
/// facet `seedFacet` of its seating face.
class BeScanBody final : public MakerScanBody {
 public:
  BeScanBody(std::string name, int seedFacet);
  bool selectForImplant(const oxaImplant& implant) const override;
  ON_Xform computePlacement(const oxaImplant& implant) const override;

 private:
  int m_seedFacet;
};

/// Yot: the one registered body sits on three abutments.
class YotScanBody final : public MakerScanBody {
 public:
  explicit YotScanBody(std::string name);
  bool selectForImplant(const oxaImplant& implant) const override;
  ON_Xform computePlacement(const oxaImplant& implant) const override;
  std::string chooseScanBodyName(const oxaImplant& implant) const;
};

/// Thommen: by diameter; seated by measurement from `seedFacet` against the implant's model.
class ThScanBody final : public MakerScanBody {
 public:
  ThScanBody(std::string name, int seedFacet);
  bool selectForImplant(const oxaImplant& implant) const override;
  ON_Xform computePlacement(const oxaImplant& implant) const override;

 private:
  int m_seedFacet;
};

/// Nobel: by series and diameter, turned to the cheek.
class NoScanBody final : public MakerScanBody {
 public:
  explicit NoScanBody(std::string name);
  bool selectForImplant(const oxaImplant& implant) const override;
  ON_Xform computePlacement(const oxaImplant& implant) const override;
  std::string chooseScanBodyName(const oxaImplant& implant) const;
};

/// BIOMET 3i: by series and diameter, turned to the cheek.
class BiScanBody final : public MakerScanBody {
 public:
  explicit BiScanBody(std::string name);
  bool selectForImplant(const oxaImplant& implant) const override;
  ON_Xform computePlacement(const oxaImplant& implant) const override;
  std::string chooseScanBodyName(const oxaImplant& implant) const;
};

/// Kastrel: reached by name only, seated on the abutment and lifted by its code.
class KastrelScanBody final : public MakerScanBody {
 public:
  explicit KastrelScanBody(std::string name);
  bool selectForImplant(const oxaImplant&) const override { return false; }
  ON_Xform computePlacement(const oxaImplant& implant) const override;
};

/// Vortal: by abutment, series, order code and diameter; those for an abutment are seated on it.
class VortalScanBody final : public MakerScanBody {
 public:
  VortalScanBody(std::string name, bool seatOnAbutment);
  bool selectForImplant(const oxaImplant& implant) const override;
  ON_Xform computePlacement(const oxaImplant& implant) const override;
  /// May name one twice.
  std::vector<std::string> candidateNames(const oxaImplant& implant) const;

 private:
  bool m_seatOnAbutment;
};

/// Pif: by the shapes of its order codes; lifted by its abutments' heights, or by a height
/// measured from the seed facet that the lab's list "pif-mu-addon-list" gives.
class PifScanBody final : public MakerScanBody {
 public:
  explicit PifScanBody(std::string name);
  bool selectForImplant(const oxaImplant& implant) const override;
  ON_Xform computePlacement(const oxaImplant& implant) const override;
  std::string chooseScanBodyName(const oxaImplant& implant) const;
};

/// A maker body to register, and whether the registry may give its name to a catalogue body of
/// that order code instead of loading its own mesh.
struct MakerScanBodyEntry {
  std::unique_ptr<MakerScanBody> body;
  bool catalogueFirst;
};

/// Every maker body the program knows, in the order of registration.
std::vector<MakerScanBodyEntry> makeMakerScanBodies();

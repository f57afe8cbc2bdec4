#pragma once

class CTarveluneDoc;

/// The small operations of the studies: fits of an implant, a sleeve pin or the last moved surface
/// to the CT, a scanned tooth at its default place, and the six study implants.
class StudyFits {
 public:
  explicit StudyFits(CTarveluneDoc& doc) : m_doc(doc) {}

  /// Fits the active implant to the CT; with `pin`, a sleeve pin on its axis above its sleeve, at
  /// the grey level of a `steel` sleeve or a plastic one. False when no fit started.
  bool fitSleevePin(bool pin, bool steel);
  /// Fits the active surface, normally the brick, to the CT. False when no fit started.
  bool fitCommon();
  /// Imports a scanned tooth and puts it at its tooth's place on the arch.
  void insertScannedTooth();
  /// Six implants of two makers' study series at fixed teeth of the current jaw.
  void insertStudyImplants();

 private:
  CTarveluneDoc& m_doc;
};

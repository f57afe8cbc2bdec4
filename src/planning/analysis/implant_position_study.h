#pragma once

class CTarveluneDoc;

/// How far the active implant lies from where its two neighbours in the quadrant would put it:
/// the nominal place enters the case as "NominalImplantPosition-" and the tooth, and the
/// deviations of the implant, and of its sleeve pin where there is one, go to the clipboard.
class ImplantPositionStudy {
 public:
  explicit ImplantPositionStudy(CTarveluneDoc& doc) : m_doc(doc) {}

  void analyzeFit();

 private:
  CTarveluneDoc& m_doc;
};

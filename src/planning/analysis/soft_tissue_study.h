#pragma once

class CTarveluneDoc;

/// The tissue volumes about the one implant of the version: the bone before (the wax-up, an
/// aligned iso-surface of the earlier CT) and after (the bone surface shown), inside a box along
/// the implant, and the soft tissue of the model scan and of a scan two months later ("month
/// scan"), inside a box over its shoulder.
class SoftTissueStudy {
 public:
  explicit SoftTissueStudy(CTarveluneDoc& doc) : m_doc(doc) {}

  void analyzeSoftTissueExtension();

 private:
  CTarveluneDoc& m_doc;
};

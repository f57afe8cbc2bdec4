#pragma once

class CTarveluneDoc;

/// The wax-up's teeth for the partner FQ: each connected piece of the current jaw's wax-up becomes
/// a tooth identified by its quadrant and position along the bite spline, written with the spline
/// to a 3dm file that the user chooses. The case does not change.
class FqRegistration {
 public:
  explicit FqRegistration(CTarveluneDoc& doc) : m_doc(doc) {}

  void registerFqModel();

 private:
  CTarveluneDoc& m_doc;
};

/*
 * Lets the domain layer reach settings, printers and grey values through an interface, without
 * knowing the document's class.
 */
#pragma once

#include "catalogue/app_context.h"

class CTarveluneDoc;

/// Answers the domain layer's questions from the document.
class DomainHost final : public zarn::IAppHost {
 public:
  explicit DomainHost(CTarveluneDoc& doc) : m_doc(doc) {}

  std::string getPrinterCalibrations() const override;
  zarn::Id getUserDefaultPrinterId() const override;
  bool isShowGreyValue() const override;
  void setShowGreyValue(bool show) override;
  bool hasVolume() const override;
  double meanGreyValueNear(const std::array<double, 3>& point, double edge) const override;

 private:
  // Held by reference, not owned: the document must outlive this host.
  CTarveluneDoc& m_doc;
};

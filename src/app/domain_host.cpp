/*
 * Passes each question on to the part of the document that knows the answer: the account, the
 * application or the session's volume. Nothing is cached, so each call sees the document's present
 * state.
 */
#include "app/domain_host.h"

#include "casefile/document/document.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"
#include "registration/line_probe.h"
#include "volume/volume_data.h"

namespace {

// Null both without a volume and with a volume that has no image yet; `hasVolume` and
// `meanGreyValueNear` rely on that.
vtkImageData* imageOf(const CTarveluneDoc& doc) {
  const oxaVolumeData* volume = getVolumeData(doc.session().model());
  return volume ? volume->getImageData() : nullptr;
}

}  // namespace

std::string DomainHost::getPrinterCalibrations() const {
  const QString calibrations = m_doc.account().getSetting("PrinterCalibrations");
  return calibrations.isEmpty() ? zarn::kDefaultPrinterCalibrations : calibrations.toStdString();
}

zarn::Id DomainHost::getUserDefaultPrinterId() const {
  return m_doc.account().getUserDefaultPrinterId();
}
bool DomainHost::isShowGreyValue() const { return m_doc.application().isShowGreyValue(); }
void DomainHost::setShowGreyValue(bool show) { m_doc.application().setShowGreyValue(show); }
bool DomainHost::hasVolume() const { return imageOf(m_doc); }

double DomainHost::meanGreyValueNear(const std::array<double, 3>& point, double edge) const {
  vtkImageData* image = imageOf(m_doc);
  // The leading `::` picks the free function rather than this method. The result is 0 without a
  // volume, so only `hasVolume` tells that from a measured 0.
  return image ? ::meanGreyValueNear(GreyValueField(*image), Point3d(point.data()), edge) : 0;
}

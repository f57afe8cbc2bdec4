#pragma once

#include <QString>
#include <string>

#include "support/settings/settings.h"

class oxaPrentixData;

/// The partner's web service, as "https://host[:port]"; plain "http://" only to the loopback. It
/// has no default: without it no request is made.
inline constexpr TextSetting kPartnerServiceAddress{"Prentix/serviceAddress", ""};

struct PartnerService {
  QString address = kPartnerServiceAddress.value();
  int timeoutMs = 45000;
};

/// Why the address cannot be asked, empty when it can.
QString partnerServiceProblem(const QString& address);

/// The construction id of an order without one approved.
inline constexpr char kNoConstructionId[] = "conID-not-found";

/// The service's answer for the order, converted from XML to JSON; empty when it cannot be asked,
/// does not answer in time or answers no XML. The order number is one encoded path segment. Blocks
/// the caller, with the windows repainting and taking no input.
std::string fetchPrentixCaseXml(const std::string& orderNo, const PartnerService& service = {});

/// The order's information with the service's approval: by fixed keys of {"Name", "Value"}, or by
/// the translated labels in `displayForm`. "{}" without order information, and no request then.
/// `constructionId` is the approved construction's, else `kNoConstructionId`.
std::string readPrentixCaseInfo(const oxaPrentixData& data, std::string& constructionId,
                                bool displayForm, const PartnerService& service = {});

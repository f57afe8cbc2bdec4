#pragma once

#include "catalogue/sizes.h"
#include "implants/catalogue_text.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"

/// What the rules ask about an implant, as it was when they began.
struct ImplantFacts {
  explicit ImplantFacts(const oxaImplant& of) : implant(of) {}

  const oxaImplant& implant;
  const ImplantEnvironment& environment = ImplantEnvironment::current();
  const CatalogueText company{implant.getCompany()};
  const CatalogueText series{implant.getSeries()};
  const CatalogueText orderCode{implant.getOrderCode()};
  const double diameter = implant.getDiameter();
  const double length = implant.getLength();
  /// In micrometres.
  const int diameterCode = catalogue::toMicrometres(diameter);
  const int lengthCode = catalogue::toMicrometres(length);
  const int kit = implant.getSurgicalKitEnum();
  const SleeveSizes sleeve = implant.getSleeveSizes();
  const bool isPifPin = implant.isPifFixationPin();

  bool diameterIs(auto... sizes) const { return (catalogue::isSameSize(diameter, sizes) || ...); }
  bool lengthIs(auto... sizes) const { return (catalogue::isSameSize(length, sizes) || ...); }
  bool distanceIs(auto... sizes) const {
    return (catalogue::isSameSize(sleeve.distance, sizes) || ...);
  }
  bool kitIs(auto... kits) const { return ((kit == kits) || ...); }
  /// From the apex to the top of the sleeve.
  double totalLength() const { return length + sleeve.distance + sleeve.length; }
  /// What the makers' lists say about the order code.
  QString listed(const QString& field) const {
    return environment.getCatalogText(orderCode.text(), field);
  }
};

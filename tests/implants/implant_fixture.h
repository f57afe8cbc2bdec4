/*
 * Gives the implant tests a scratch catalogue, an environment that points to it, and short ways to
 * make an implant and read it back. planned() goes through the catalogue and chooses a kit, while
 * unlisted() builds an implant from bare sizes. The fixture is also the implants' observer and an
 * event filter on the application, so it counts sleeve changes and collects posted texts.
 */
#pragma once

#include <gmock/gmock.h>

#include <QApplication>
#include <map>

#include "casefile/texts/user_strings.h"
#include "implants/drilling_plan_record.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/implant_lookups.h"
#include "implants/kits/kit_selection.h"
#include "support/commands/application_event.h"
#include "tests/catalogue/scratch_catalogue.h"

// Lets a failed comparison show the four sizes, in the order in which the tests write them.
inline void PrintTo(const SleeveSizes& sleeve, std::ostream* out) {
  *out << "{length " << sleeve.length << ", distance " << sleeve.distance << ", inner radius "
       << sleeve.innerRadius << ", thickness " << sleeve.thickness << "}";
}

struct Article {
  const char* company;
  const char* series;
  double diameter;
  double length;
};

/// Implants in a program that has a copy of the sample catalogue.
class ImplantTest : public ScratchCatalogue, public ImplantObserver, public QObject {
 protected:
  ImplantTest() {
    open();
    environment.catalogue = &catalogue;
    environment.prompts = &prompts;
    environment.observer = this;
    // A setting that no test has set reads as an empty string, and a change takes effect at the
    // next question.
    environment.getSetting = [this](const QString& key) { return settings[key]; };
    // Delivers what earlier tests left in the queue before the filter listens, so that it is not
    // counted here.
    QCoreApplication::sendPostedEvents();
    qApp->installEventFilter(this);
  }

  /// With the kit that a new implant gets.
  static std::unique_ptr<oxaImplant> planned(const char* orderCode, int quadrant = 3,
                                             int position = 6) {
    auto implant = createImplantByOrderCode(orderCode, quadrant, position);
    selectSurgicalKit(*implant);
    return implant;
  }

  /// One that the catalogue does not know, so that only the makers' rules speak.
  static std::unique_ptr<oxaImplant> unlisted(const Article& article, int kit = -1) {
    auto implant = std::make_unique<oxaImplant>(3, 6);
    implant->setCompany(article.company);
    implant->setSeries(article.series);
    implant->setDiameterText(formatNumber(article.diameter).toStdString());
    implant->setLengthText(formatNumber(article.length).toStdString());
    implant->setOrderCode("unlisted");
    // Comes last because the kit's sleeve depends on the maker and size set above. Kit 0 is a real
    // number, hence -1 for none.
    if (kit >= 0) implant->setSurgicalKit(kit);
    return implant;
  }

  static DrillingPlanRecord planOf(const oxaImplant& implant) {
    DrillingPlanRecord record;
    return implant.appendDrillingPlan(record);
  }

  // A copy, so that it still holds the old strings after the implant has changed.
  static std::vector<ON_UserString> parametersOf(const oxaImplant& implant) {
    return {implant.UserStrings().begin(), implant.UserStrings().end()};
  }

  /// The texts of the events that were posted since the last call.
  QStringList takePostedMessages() {
    // Posted events wait in the queue; sending them now takes them through eventFilter() before
    // the list is handed over and emptied.
    QCoreApplication::sendPostedEvents();
    return std::exchange(m_posted, {});
  }

  ScopedImplantEnvironment environment;
  std::map<QString, QString> settings;
  int sleeveChanges = 0;

 private:
  void sleeveChanged(oxaImplant&) override { ++sleeveChanges; }

  bool eventFilter(QObject*, QEvent* event) override {
    if (const auto* message = dynamic_cast<CTarveluneEvent*>(event)) m_posted << message->text();
    // Only listens: false lets every event go on to its receiver.
    return false;
  }

  QStringList m_posted;
};

/*
 * Tells whether a plan mixes implant systems and lets the user confirm such a mix. checkImplants
 * gives the verdict without a window, while showDialog lists what it is given without checking it.
 * Neither calls the other, so their order is up to the caller. Both treat fixation pins as a group
 * of their own.
 */
#include "dialogs/implants/consistency_check.h"

#include "dialogs/information_dialog.h"
#include "support/texts/strings.h"

bool ImplantConsistencyCheck::checkImplants(std::span<const PlacedImplant> implants) {
  // The first implant that is no fixation pin sets the series for the rest. With pins alone this
  // is the end iterator, which is not dereferenced, because a pin passes on fixationPin before the
  // series is compared. An empty span passes as well.
  const auto proper = std::ranges::find(implants, false, &PlacedImplant::fixationPin);
  return std::ranges::all_of(implants, [&](const PlacedImplant& implant) {
    return implant.company == implants.front().company &&
           (implant.fixationPin || implant.series == proper->series);
  });
}

bool ImplantConsistencyCheck::showDialog(std::span<const PlacedImplant> implants,
                                         bool universalNotation, QWidget* parent) {
  using Dialog = InformationDialog;
  // Going through a number drops trailing zeros: "4.10" is listed as 4.1.
  const auto size = [](const QString& text) {
    return QString::number(toDoubleCLocaleQString(text));
  };
  QStringList lists[2];
  for (const PlacedImplant& implant : implants) {
    // The flag serves as index: false puts an implant into lists[0], true puts a pin into
    // lists[1].
    lists[implant.fixationPin] << QString("%1 : %2 %3 - %4x%5")
                                      .arg(toothLabel(implant.quadrant, implant.tooth,
                                                      universalNotation),
                                           implant.company, implant.series, size(implant.diameter),
                                           size(implant.length));
  }
  Dialog dialog(parent);
  dialog.setGeneralText(
      Dialog::tr("Not all implants are from the same system or series,\nplease verify the "
                 "following list:"));
  dialog.setAdditionalTitle(Dialog::tr("Implants"));
  dialog.setSubInfoTitle(Dialog::tr("Screws and Fixation pins"));
  dialog.setQuestionText(
      Dialog::tr("If you click Yes to approve the current planning, all\nimplants will be locked"));
  dialog.setAdditionalText(lists[0].join('\n'));
  lists[0].isEmpty() ? dialog.hideAdditional() : dialog.showAdditional();
  dialog.setSubInformationText(lists[1].join('\n'));
  lists[1].isEmpty() ? dialog.hideSubInfo() : dialog.showSubInfo();
  return dialog.exec() == QDialog::Accepted;
}

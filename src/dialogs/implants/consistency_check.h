#pragma once

#include <QDialog>
#include <span>

#include "dialogs/implants/implant_selection.h"

/// A yes-or-no question below a text and titled lists. A list without lines is left out.
class InformationDialog : public QDialog {
  Q_OBJECT

 public:
  struct List {
    QString title;
    QStringList lines = {};
  };
  InformationDialog(const QString& generalText, std::span<const List> lists,
                    const QString& question, QWidget* parent);
};

namespace ImplantConsistencyCheck {

/// Whether all are of one company, and all but the fixation pins of one series.
bool checkImplants(std::span<const PlacedImplant> implants);
/// Lists implants that are not, and returns whether the user approves them all the same.
bool showDialog(std::span<const PlacedImplant> implants, bool universalNotation, QWidget* parent);

}  // namespace ImplantConsistencyCheck

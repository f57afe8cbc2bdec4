#include "dialogs/implants/consistency_check.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "support/strings.h"

namespace {

QLabel* plainLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

InformationDialog::InformationDialog(const QString& generalText, std::span<const List> lists,
                                     const QString& question, QWidget* parent)
    : QDialog(parent) {
  setObjectName("InformationDialog");
  setWindowTitle(tr("Information Dialog"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setMinimumWidth(440);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(plainLabel(generalText));
  for (const auto& [title, lines] : lists) {
    if (lines.isEmpty()) continue;
    auto* group = new QGroupBox(title);
    (new QVBoxLayout(group))->addWidget(plainLabel(lines.join('\n')));
    layout->addWidget(group);
  }
  layout->addWidget(plainLabel(question));

  auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No);
  buttonBox->button(QDialogButtonBox::Yes)->setText(tr("Yes"));
  buttonBox->button(QDialogButtonBox::No)->setText(tr("No"));
  connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttonBox);
}

bool ImplantConsistencyCheck::checkImplants(std::span<const PlacedImplant> implants) {
  const auto proper = std::ranges::find(implants, false, &PlacedImplant::fixationPin);
  return std::ranges::all_of(implants, [&](const PlacedImplant& implant) {
    return implant.company == implants.front().company &&
           (implant.fixationPin || implant.series == proper->series);
  });
}

bool ImplantConsistencyCheck::showDialog(std::span<const PlacedImplant> implants,
                                         bool universalNotation, QWidget* parent) {
  using Dialog = InformationDialog;
  const auto size = [](const QString& text) {
    return QString::number(toDoubleCLocaleQString(text));
  };
  Dialog::List lists[] = {{Dialog::tr("Implants")}, {Dialog::tr("Screws and Fixation pins")}};
  for (const PlacedImplant& implant : implants) {
    lists[implant.fixationPin].lines
        << QString("%1 : %2 %3 - %4x%5")
               .arg(toothLabel(implant.quadrant, implant.tooth, universalNotation), implant.company,
                    implant.series, size(implant.diameter), size(implant.length));
  }
  Dialog dialog(
      Dialog::tr("Not all implants are from the same system or series,\nplease verify the "
                 "following list:"),
      lists,
      Dialog::tr("If you click Yes to approve the current planning, all\nimplants will be locked"),
      parent);
  return dialog.exec() == QDialog::Accepted;
}

/*
 * Fills the inherited combo box with five coordinate systems and accepts as soon as the user picks
 * one.
 */
#include "dialogs/coordinate_system_chooser.h"

#include <QComboBox>

DlgSelectCOOSys::DlgSelectCOOSys(QWidget* parent) : MouseChooser(parent, 6) {
  comboBox->addItems(
      {"DICOM (GLOBAL)", "Reference", "WAXUP System", "MODEL System", "TEMPLATE System"});
  // Only a pick by the user emits activated, even of the current entry; setting the index from
  // code accepts nothing.
  connect(comboBox, qOverload<int>(&QComboBox::activated), this, &DlgSelectCOOSys::activated);
}

void DlgSelectCOOSys::activated(int) { acceptAndLeave(); }

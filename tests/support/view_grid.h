#pragma once

#include <QGridLayout>
#include <QSize>
#include <QWidget>

namespace test {

/// Lays the four views out two by two in the window, as the main window does, and shows it.
inline void showInGrid(QWidget& window, QWidget& volume, QWidget& coronal, QWidget& axial,
                       QWidget& sagittal, QSize size) {
  auto* grid = new QGridLayout(&window);
  grid->addWidget(&volume, 0, 0);
  grid->addWidget(&coronal, 0, 1);
  grid->addWidget(&axial, 1, 0);
  grid->addWidget(&sagittal, 1, 1);
  window.resize(size);
  window.show();
}

}  // namespace test

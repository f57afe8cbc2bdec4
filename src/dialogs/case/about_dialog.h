#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class AboutDlg;
}

/// What the About box tells of the libraries that this program runs on.
struct LibraryVersions {
  QString vtk;
  QString itk;
  /// The geometry kernel's, which is the program's own.
  QString kernel;
  /// The catalogue's, or "no DB found".
  QString database;
};

/// The program's About box: its title, version, build date and device identification, the
/// maker, and the versions of the libraries. It carries no conformity marks: the program has none.
class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  /// `haldoTitle` for the edition that goes by that name.
  explicit AboutDialog(bool haldoTitle, QWidget* parent = nullptr);
  ~AboutDialog() override;

  void setVersionText(const LibraryVersions& versions);

 private:
  std::unique_ptr<Ui::AboutDlg> m_ui;
};

/// The versions of the libraries that are linked in, with `database` as the catalogue's.
LibraryVersions linkedLibraryVersions(const QString& database);

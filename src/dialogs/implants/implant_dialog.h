#pragma once

#include <vtkSmartPointer.h>

#include <QDialog>
#include <QTimer>

#include "dialogs/implants/implant_choice.h"

class ImplantPreview;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class UserPrompts;
class vtkPolyData;
struct Catalogue;

/// The catalogue as six tables from company to abutment, with a preview of the choice.
class ImplantDlg : public QDialog {
  Q_OBJECT

 public:
  struct AbutmentModel {
    vtkSmartPointer<vtkPolyData> mesh;
    /// How far it reaches into the implant.
    double lift = 0;
  };

  /// Each of the functions may be missing.
  struct Options {
    ImplantChoice::Options choice = {};
    bool showAbutments = false;
    std::function<void(bool)> showAbutmentsChanged = {};
    std::function<AbutmentModel(const ImplantSelection&)> abutmentModel = {};
    /// The drill cylinder of a guide number, with its depth marks as colours.
    std::function<vtkSmartPointer<vtkPolyData>(const ImplantSelection&)> guideCylinder = {};
  };

  /// Runs the dialog, starting from `selection`. It is replaced only when the result is true.
  /// Says first if the catalogue no longer has the implant of a preset order code.
  static bool selectImplant(QWidget* parent, ImplantSelection& selection,
                            const Catalogue& catalogue, UserPrompts& prompts, Options options);

 private:
  ImplantDlg(QWidget* parent, const db::IDatabase& database, Options options,
             const ImplantSelection& preset);

  QTableWidget* makeTable(ImplantChoice::Column column, const char* name,
                          const QStringList& headers);
  void makeTables();
  QLayout* makeColumns();
  void showRows(ImplantChoice::Column column);
  void refresh();
  void updatePreview();
  void updateAbutmentPreview(bool resetCamera = true);

  const db::IDatabase& m_database;
  Options m_options;
  ImplantChoice m_choice;
  std::array<QTableWidget*, ImplantChoice::ColumnCount> m_tables{};
  std::array<std::vector<ImplantChoice::Row>, ImplantChoice::ColumnCount> m_shownRows;
  QLabel* m_labelRegion;
  QLabel* m_labelOrderCode;
  QLabel* m_labelOrderCodeAbutment;
  QCheckBox* m_explodedView;
  QCheckBox* m_showAbutments;
  QLineEdit* m_implantInfo;
  QPushButton* m_loadButton = nullptr;
  ImplantPreview* m_preview;
  QColor m_implantColor;
  /// Lets a burst of choices load one model.
  QTimer m_previewTimer;
};

/*
 * Lets the user pick an implant and abutment from tables side by side and previews the result. The
 * choice itself lives in m_choice: a new current row goes to choose, and refresh then copies rows,
 * current rows and texts back into the widgets. refresh also starts a short timer that ends in
 * updatePreview and from there in updateAbutmentPreview, so the meshes follow a moment after the
 * tables. selectImplant is the way in; it runs the dialog and writes the caller's selection on
 * success alone.
 */
#include "dialogs/implants/implant_dialog.h"

#include <vtkPolyData.h>

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "catalogue/catalogue.h"
#include "catalogue/color_text.h"
#include "catalogue/pol_meshes.h"
#include "dialogs/implants/implant_preview.h"
#include "support/prompts/user_prompts.h"

namespace {

using enum ImplantChoice::Column;

// Gives tr the translation context Dlg_ImplantCatalog, under which these texts are looked up
// instead of under the dialog's class name.
class Texts {
  Q_DECLARE_TR_FUNCTIONS(Dlg_ImplantCatalog)
};

constexpr char kTableStyle[] =
    "QTableView::item::selected{background-color: #abcdef;} QTableView::item{ border-top: 1px "
    "solid white; border-bottom: 1px solid white; color: black; selection-color: black; } ";

QLabel* makeLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  // Plain text keeps catalogue strings with angle brackets from being rendered as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// The pairs hold a widget and its stretch. The layout has no parent yet; the addLayout call that
// receives it takes ownership.
QLayout* stacked(std::initializer_list<std::pair<QWidget*, int>> widgets) {
  auto* layout = new QVBoxLayout;
  for (const auto& [widget, stretch] : widgets) layout->addWidget(widget, stretch);
  return layout;
}

QColor colorOf(const std::string& text) {
  const ON_Color color = catalogue::parseColor(text);
  return {color.Red(), color.Green(), color.Blue()};
}

void checkImplantSupported(const ImplantSelection& preset, const Catalogue& catalogue,
                           UserPrompts& prompts) {
  const auto implant = catalogue.implants->getByOrderCode(preset.orderCode.toStdString(),
                                                          preset.company.toStdString());
  // The series must agree as well: a code that the catalogue now files under another series counts
  // as no longer supported. The message does not stop the dialog from opening.
  if (implant && implant->getSeries() == preset.series.toStdString()) return;
  prompts.infoSlot(
      QCoreApplication::translate(
          "DlgImplant",
          "The current implant is not longer supported. Please select another implant or cancel "
          "the implant dialog and keep the current implant"),
      QCoreApplication::translate("DlgImplant", "Current implant is not longer supported."), true);
}

}  // namespace

bool ImplantDlg::selectImplant(QWidget* parent, ImplantSelection& selection,
                               const Catalogue& catalogue, UserPrompts& prompts, Options options) {
  // The code of a guide number is made up of its sizes and stands in no catalogue.
  if (!selection.orderCode.isEmpty() && !options.choice.edition.isFaltrumEdition()) {
    checkImplantSupported(selection, catalogue, prompts);
  }
  // The edition is read from options above this line, because the move leaves them in an
  // unspecified state.
  ImplantDlg dialog(parent, *catalogue.database, std::move(options), selection);
  // Until this test is passed the caller's selection is untouched, so Cancel or an incomplete
  // choice keeps the current implant.
  if (dialog.exec() != Accepted || !dialog.m_choice.selection().isComplete()) return false;

  // Uses are counted after acceptance, so browsing through companies does not change their order
  // in the list.
  dialog.m_choice.countUse();
  selection = dialog.m_choice.selection();
  if (selection.company == "C-TECH" && selection.series == "EL") {
    prompts.infoSlot(QCoreApplication::translate(
        "DlgImplant", "Please note: The implant should be placed 1 mm below crestal bone margin"));
  }
  return true;
}

// m_choice is built from m_options, not from the moved parameter, so m_options must be declared
// before m_choice in the class: members are initialised in the order of their declaration.
ImplantDlg::ImplantDlg(QWidget* parent, const db::IDatabase& database, Options options,
                       const ImplantSelection& preset)
    : QDialog(parent),
      m_database(database),
      m_options(std::move(options)),
      m_choice(database, m_options.choice, preset),
      m_labelRegion(makeLabel("labelRegion", this)),
      m_labelOrderCode(makeLabel("labelOrderCode", this)),
      m_labelOrderCodeAbutment(makeLabel("labelOrderCodeAbutment", this)),
      m_explodedView(new QCheckBox(Texts::tr("Exploded View"), this)),
      m_showAbutments(new QCheckBox(Texts::tr("Show Abutments"), this)),
      m_implantInfo(new QLineEdit(this)),
      m_preview(new ImplantPreview(this)) {
  setObjectName("ImplantDlg");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowTitle(m_choice.isGuideNumberMode() ? Texts::tr("Guide Number Cylinder")
                                              : Texts::tr("Implant Selection"));
  resize(1033, 395);
  // The tables must exist before makeColumns lays them out and before the first refresh fills
  // them.
  makeTables();

  m_implantInfo->setReadOnly(true);
  // The line is for reading, so it is left out of the tab order and does not take the focus from
  // the tables.
  m_implantInfo->setFocusPolicy(Qt::NoFocus);
  auto* info = new QHBoxLayout;
  info->addWidget(new QLabel(Texts::tr("Implant:")));
  info->addWidget(m_implantInfo);

  auto* buttons = new QDialogButtonBox;
  m_loadButton = buttons->addButton(tr("Ok"), QDialogButtonBox::AcceptRole);
  m_loadButton->setObjectName("loadButton");
  buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName("cancelButton");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(makeColumns(), 1);
  layout->addLayout(info);
  layout->addWidget(buttons);

  m_explodedView->setToolTip(Texts::tr("Show the preview in exploded mode"));
  // The camera stays as it is, so that the user sees the parts move apart from the same view.
  connect(m_explodedView, &QCheckBox::clicked, this, [this] { updateAbutmentPreview(false); });
  m_showAbutments->setChecked(m_options.showAbutments);
  // clicked reports the user's clicks only, so setting the box from the options does not call
  // showAbutmentsChanged. Switching it off also chooses row 0, none, so that no hidden abutment
  // ends up in the selection.
  connect(m_showAbutments, &QCheckBox::clicked, this, [this](bool on) {
    if (m_options.showAbutmentsChanged) m_options.showAbutmentsChanged(on);
    if (!on) m_choice.choose(Abutment, 0);
    refresh();
  });
  // Each refresh starts the 100 ms anew. Running down a table with the arrow keys therefore loads
  // a mesh once the user pauses, not for every row passed.
  m_previewTimer.setSingleShot(true);
  m_previewTimer.setInterval(100);
  connect(&m_previewTimer, &QTimer::timeout, this, &ImplantDlg::updatePreview);
  // Fills the tables for the first time from the preset that m_choice already holds, and starts
  // the first preview.
  refresh();
}

// Creates the table of one column and stores it in m_tables, where the other methods find it by
// the column's enum value. The widget belongs to the dialog, so the returned pointer is just for
// further settings.
QTableWidget* ImplantDlg::makeTable(ImplantChoice::Column column, const char* name,
                                    const QStringList& headers) {
  auto* table = m_tables[column] = new QTableWidget(0, headers.size(), this);
  table->setObjectName(name);
  table->setHorizontalHeaderLabels(headers);
  table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  table->horizontalHeader()->setHighlightSections(false);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->horizontalHeader()->setStretchLastSection(true);
  table->verticalHeader()->hide();
  // The row height follows the dialog's font, with 7 pixels to spare.
  table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 7);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  table->setTabKeyNavigation(false);
  table->setShowGrid(false);
  table->setWordWrap(false);
  table->setStyleSheet(kTableStyle);
  // Mouse and keyboard both arrive here, as the signal follows the current cell. The column is
  // captured by value because the parameter is gone by the time the signal comes. Whatever choose
  // ignores is still followed by a refresh, which puts the table back on the current row of
  // m_choice.
  connect(table, &QTableWidget::currentCellChanged, this, [this, column](int row) {
    m_choice.choose(column, row);
    refresh();
  });
  return table;
}

void ImplantDlg::makeTables() {
  // In guide mode the same columns carry other content: kits stand in for series and the two
  // depths for diameter and length, so only the headers differ here.
  const bool guide = m_choice.isGuideNumberMode();
  const QString kits = QCoreApplication::translate("Dlg_ImplantCatalog_DO_NOT_TRANSLATE_FQ",
                                                   "Guide Kit(Implant Diameter Range)");
  makeTable(Company, "companyTable", {Texts::tr("Company")})->setMinimumWidth(230);
  makeTable(Series, "seriesTable", {guide ? kits : Texts::tr("Series")})->setMinimumWidth(180);
  makeTable(Diameter, "diameterTable",
            {guide ? Texts::tr("Gingival Depth") : Texts::tr("Diameter")})
      ->setFixedWidth(120);
  makeTable(Length, "lengthTable", {guide ? Texts::tr("Bone Depth") : Texts::tr("Length")})
      ->setFixedWidth(120);
  makeTable(Surface, "surfaceTable", {Texts::tr("Type")})->setFixedWidth(120);
  makeTable(Abutment, "abutmentsTable", {Texts::tr("Abutment"), Texts::tr("Description")})
      ->setMinimumWidth(200);
  // A hidden table still exists and is refreshed like the others, so no other method has to treat
  // a fixed company specially.
  m_tables[Company]->setHidden(m_choice.isCompanyFixed());
}

QLayout* ImplantDlg::makeColumns() {
  auto* columns = new QHBoxLayout;
  columns->addWidget(m_tables[Company]);
  columns->addLayout(stacked({{m_tables[Series], 1}, {m_labelRegion, 0}, {m_labelOrderCode, 0}}));
  columns->addWidget(m_tables[Diameter]);
  columns->addLayout(stacked({{m_tables[Length], 2}, {m_tables[Surface], 1}}));
  columns->addLayout(stacked({{m_tables[Abutment], 1}, {m_labelOrderCodeAbutment, 0}}));
  // This is the one column with a stretch, so the preview takes the width gained when the dialog
  // grows.
  columns->addLayout(stacked({{m_preview, 1}, {m_explodedView, 0}, {m_showAbutments, 0}}), 1);
  return columns;
}

// Brings one table in line with m_choice. The items are rebuilt only if the rows differ from those
// shown last, which keeps the scroll position and saves work when just the current row has
// changed.
void ImplantDlg::showRows(ImplantChoice::Column column) {
  QTableWidget& table = *m_tables[column];
  // Changing rows or the current cell would emit currentCellChanged, and its handler would call
  // choose and refresh again in the middle of this update.
  const QSignalBlocker quiet(table);
  const auto& rows = m_choice.rows(column);
  // exchange stores the new rows and returns the old ones, so the comparison and the update of
  // m_shownRows are one step.
  if (std::exchange(m_shownRows[column], rows) != rows) {
    table.setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < table.rowCount(); ++row) {
      table.setItem(row, 0, new QTableWidgetItem(rows[row].text));
      if (rows[row].color.isValid())
        table.item(row, 0)->setData(Qt::DecorationRole, rows[row].color);
      if (column != Abutment) continue;
      table.setItem(row, 1, new QTableWidgetItem(rows[row].description));
      // Tool tips may be read as rich text, so angle brackets in a description are escaped.
      table.item(row, 1)->setToolTip(rows[row].description.toHtmlEscaped());
    }
  }
  // For an empty column the current row is -1 on both sides, and nothing happens.
  if (table.currentRow() != m_choice.current(column))
    table.setCurrentCell(m_choice.current(column), 0);
}

// Copies the whole state of m_choice into the widgets. It covers every column, since one choice
// can change all those to its right, and must follow each call of choose.
void ImplantDlg::refresh() {
  for (const auto column : {Company, Series, Diameter, Length, Surface, Abutment}) showRows(column);
  const ImplantSelection& chosen = m_choice.selection();
  const QString orderCode = Texts::tr("Order Code") + ": ";
  m_labelOrderCode->setText(orderCode +
                            (chosen.orderCode.isEmpty() ? "unknown order code" : chosen.orderCode));
  m_labelOrderCodeAbutment->setText(orderCode + chosen.abutmentOrderCode);
  m_labelRegion->setText(Texts::tr("Region") + ": " + m_choice.region());
  m_labelRegion->setHidden(m_choice.region().isEmpty());
  m_implantInfo->setText(m_choice.implantDescription());
  // Ok is available for a complete selection only, the same condition that selectImplant tests
  // after the dialog closes.
  m_loadButton->setEnabled(chosen.isComplete());
  m_tables[Surface]->setHidden(m_choice.rows(Surface).empty());

  const bool hasAbutments = !m_choice.rows(Abutment).empty();
  // The check box depends on the abutments alone. If it were hidden along with the table, the user
  // could not switch the table on again.
  m_showAbutments->setVisible(hasAbutments);
  for (QWidget* widget : std::initializer_list<QWidget*>{
           m_tables[Abutment], m_labelOrderCodeAbutment, m_explodedView}) {
    widget->setVisible(hasAbutments && m_showAbutments->isChecked());
  }
  m_previewTimer.start();
}

void ImplantDlg::updatePreview() {
  const ImplantSelection& s = m_choice.selection();
  vtkSmartPointer<vtkPolyData> mesh;
  // The grey is reset for each preview, so an implant without a model does not inherit the colour
  // of the one before.
  m_implantColor = Qt::lightGray;
  if (m_choice.isGuideNumberMode()) {
    // A guide cylinder has no model in the database; the callback makes its mesh from the sizes.
    // Without a callback or a complete selection the mesh stays null.
    if (m_options.guideCylinder && s.isComplete()) mesh = m_options.guideCylinder(s);
  } else {
    for (const PolFileEntry& model : m_database.getPolFiles(
             s.company, s.series, s.surface, s.diameter.toDouble(), s.length.toDouble())) {
      // The query goes by sizes and may return models of several implants, so the order code
      // decides. If more than one model carries it, the last one wins.
      if (model.orderCode != s.orderCode) continue;
      mesh = readPolMeshFromBlob(QByteArray::fromStdString(model.polModel));
      m_implantColor = colorOf(model.color.toStdString());
    }
  }
  m_preview->setImplant(mesh, m_implantColor);
  // The abutment comes second because it may borrow the m_implantColor set above.
  updateAbutmentPreview();
}

// Also runs on its own when the exploded view is switched, and then leaves the implant mesh alone.
// Without a chosen abutment or without the callback, the preview gets an empty model.
void ImplantDlg::updateAbutmentPreview(bool resetCamera) {
  constexpr double kExplodedGap = 5;
  const ImplantSelection& s = m_choice.selection();
  AbutmentModel model;
  QColor color(200, 200, 1);
  if (!s.abutmentOrderCode.isEmpty() && m_options.abutmentModel) {
    model = m_options.abutmentModel(s);
    const auto geometry =
        m_database.getAbutmentGeometry(s.company.toStdString(), s.abutmentOrderCode.toStdString());
    // Two commas mean three components, as in "200,180,90". Any other text leaves the default
    // colour in place.
    if (geometry && std::ranges::count(geometry->color, ',') == 2) color = colorOf(geometry->color);
    if (s.company == "Pif") color = m_implantColor;
  }
  // The exploded view raises the abutment by its own lift plus the gap: a lift of 2 gives 7.
  // Otherwise the offset is 0 and the lift is not used.
  m_preview->setAbutment(model.mesh, color,
                         m_explodedView->isChecked() ? model.lift + kExplodedGap : 0);
  m_preview->redraw(resetCamera);
}

/*
 * Builds the About box in two steps: setupUi() makes the empty labels and lays them out in one
 * column, then the dialog's constructor fills them from the device label, the build date and the
 * program's version. The text on the library versions is the exception, as it stays empty until
 * setVersionText() is called. linkedLibraryVersions() gathers the values that this call takes.
 */
#include "dialogs/case/about_dialog.h"

#include <itkVersion.h>
#include <vtkVersion.h>

#include <QBoxLayout>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>

#include "support/settings/version.h"

namespace Ui {

/// The form: a title, a grid of labels with their information, the versions, the device
/// identification, the ownership notice and the two links.
class AboutDlg {
 public:
  // These pointers have no value until setupUi() has run. The dialog is the labels' parent and
  // deletes them, so this class must not.
  QLabel* titleLabel;
  QLabel* addressLabel;
  QLabel* dateCreatedLabel;
  QLabel* GTINLabel;
  QLabel* versionLabel;
  QLabel* helpOptionLabel;
  QLabel* versionInformationLabel;
  // The one label that the constructor leaves empty.
  QLabel* libVersionlabel;
  QLabel* udiLabel;
  QLabel* udiInfoLabel;
  // Despite its name it shows the ownership text; the mail link is in emailLabel.
  QLabel* constactEmailLabel;
  QLabel* emailLabel;
  QLabel* pagelabel;

  void setupUi(QDialog* dialog);
};

}  // namespace Ui

namespace {

// Equal minimum and maximum sizes fix the label at 64 by 41. The picture is stretched to fill it
// without keeping its proportions, so one of another ratio would look distorted.
QLabel* symbolLabel(QWidget* parent, const char* name, const char* picture) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setPixmap(QPixmap(picture));
  label->setScaledContents(true);
  label->setMaximumSize(64, 41);
  label->setMinimumSize(64, 41);
  return label;
}

QLabel* textLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  return label;
}

// The text is escaped first, so that an ampersand or angle bracket in it is shown and not read as
// markup.
QString bold(const QString& text) { return "<b>" + text.toHtmlEscaped() + "</b>"; }

// For the texts in the context "Dlg_About"; the two links take theirs from "AboutBox".
QString aboutText(const char* text) { return QCoreApplication::translate("Dlg_About", text); }

}  // namespace

void Ui::AboutDlg::setupUi(QDialog* dialog) {
  // A name that the caller has given the dialog already is kept.
  if (dialog->objectName().isEmpty()) dialog->setObjectName("AboutDlg");
  dialog->setStyleSheet("background-color: rgb(255, 255, 255);");
  auto* outer = new QGridLayout(dialog);
  outer->setObjectName("gridLayout_2");
  outer->setSpacing(6);
  outer->setContentsMargins(11, 11, 11, 11);
  // The user cannot resize the dialog, and it grows by itself when setVersionText() fills its
  // label later.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  auto* column = new QVBoxLayout;
  column->setObjectName("verticalLayout");
  column->setSpacing(11);
  outer->addLayout(column, 0, 0);

  titleLabel = textLabel(dialog, "titleLabel");
  titleLabel->setWordWrap(true);
  auto* titleRow = new QHBoxLayout;
  titleRow->setObjectName("titleHorizontalLayout");
  titleRow->addWidget(titleLabel);
  column->addLayout(titleRow);

  addressLabel = textLabel(dialog, "addressLabel");
  dateCreatedLabel = textLabel(dialog, "dateCreatedLabel");
  GTINLabel = textLabel(dialog, "GTINLabel");
  versionLabel = textLabel(dialog, "versionLabel");
  helpOptionLabel = textLabel(dialog, "helpOptionLabel");
  // The table copies the label pointers, so the labels have to be made before it. A null pointer
  // marks a picture that has no text beside it.
  const struct {
    const char* name;
    const char* picture;
    QLabel* information;
  } rows[] = {
      {"manufactureLabel", ":/images/about/maker.png", addressLabel},
      {"dateofManufactureLabel", ":/images/about/made-on.png", dateCreatedLabel},
      {"catalogueNumberLabel", ":/images/about/reference.png", GTINLabel},
      {"batchCodeLabel", ":/images/about/batch.png", versionLabel},
      {"consultInstructionsLabel", ":/images/about/manual.png", helpOptionLabel},
      {"cautionLabel", ":/images/about/caution.png", nullptr},
  };
  auto* grid = new QGridLayout;
  grid->setObjectName("gridLayout");
  grid->setSpacing(6);
  // The index is also the grid row, so the order of the table is the order on the screen.
  for (int row = 0; row < std::ssize(rows); ++row) {
    grid->addWidget(symbolLabel(dialog, rows[row].name, rows[row].picture), row, 0);
    if (rows[row].information) grid->addWidget(rows[row].information, row, 1);
  }
  column->addLayout(grid);

  // Stacks two labels and appends them to the end of the column, so the order of the calls below
  // sets the order of the blocks.
  const auto pair = [&](const char* name, QLabel* first, QLabel* second) {
    auto* layout = new QVBoxLayout;
    layout->setObjectName(name);
    layout->setSpacing(6);
    layout->addWidget(first);
    layout->addWidget(second);
    column->addLayout(layout);
  };
  versionInformationLabel = textLabel(dialog, "versionInformationLabel");
  libVersionlabel = textLabel(dialog, "libVersionlabel");
  pair("libInfoVerticalLayout", versionInformationLabel, libVersionlabel);
  udiLabel = textLabel(dialog, "udiLabel");
  udiInfoLabel = textLabel(dialog, "udiInfoLabel");
  pair("udiVerticalLayout", udiLabel, udiInfoLabel);
  constactEmailLabel = textLabel(dialog, "constactEmailLabel");
  column->addWidget(constactEmailLabel);
  emailLabel = textLabel(dialog, "emailLabel");
  pagelabel = textLabel(dialog, "pagelabel");
  // Without this a click on the link would only emit a signal, and no browser or mail program
  // would open.
  for (QLabel* link : {emailLabel, pagelabel}) link->setOpenExternalLinks(true);
  pair("contactVerticalLayout", emailLabel, pagelabel);
}

AboutDialog::AboutDialog(bool haldoTitle, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::AboutDlg>()) {
  // This must come before any text is set, since it creates the labels.
  m_ui->setupUi(this);
  setWindowTitle("Help / About");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  const DeviceLabel& label = deviceLabel();
  const QString version = QString::fromStdString(getVersionString());
  m_ui->titleLabel->setText(bold(haldoTitle ? aboutText("Haldo Dental Planning System")
                                            : aboutText("Tarvelune Dental Planning System")));
  // Each line gets a leading space: the first from the front, the others from the separator. The
  // lines A and B become " A", a line break and " B".
  m_ui->addressLabel->setText(" " + label.makerAddress.join("\n "));
  m_ui->dateCreatedLabel->setText(getBuildDate().toString(Qt::ISODate));
  m_ui->GTINLabel->setText(label.gtin);
  m_ui->versionLabel->setText(aboutText("Version ") + version);
  m_ui->helpOptionLabel->setText(aboutText("Help options -> Help"));
  m_ui->versionInformationLabel->setText(bold(aboutText("Version information:")));
  m_ui->udiLabel->setText(bold(aboutText("UDI information")));
  QStringList rows;
  // The rows go into a table written as HTML, so their special characters are escaped.
  for (const QString& row : label.udi()) rows << row.toHtmlEscaped();
  // The separator ends one table row and begins the next, which puts each entry in a row of its
  // own within one column.
  m_ui->udiInfoLabel->setText("<table cellpadding='20px'><tr><td>" +
                              rows.join("</td></tr><tr><td>") + "</td></tr></table>");
  m_ui->constactEmailLabel->setText(label.ownership);

  const auto about = [](const char* text) { return QCoreApplication::translate("AboutBox", text); };
  // One call with three values replaces the markers in a single pass, so a percent sign and digit
  // inside a value are not taken for a marker.
  m_ui->emailLabel->setText(
      QString("<a href='mailto:%1?Subject=Zarn %2'>%3</a>")
          .arg(label.contactMail, about("Win Planning App"), about("Contact us via email")));
  m_ui->pagelabel->setText(
      QString("<a href='%1'>%2.</a>").arg(label.webSite, about("or visit our web page")));
}

// Defined here, where Ui::AboutDlg is complete; the header only declares it, and unique_ptr needs
// the whole type to delete it.
AboutDialog::~AboutDialog() = default;

void AboutDialog::setVersionText(const LibraryVersions& versions) {
  // The catalogue's text for a catalogue without versions carries the prefix itself.
  QString database = versions.database;
  // The format below writes "DB: " itself. "DB: 12" is cut to "12" and shown as "DB: 12" again,
  // not with the prefix twice; "no DB found" passes unchanged.
  if (database.startsWith("DB:")) database = database.mid(3).trimmed();
  // The values go in by the order of the markers, with the database third and the kernel fourth,
  // unlike the order in the struct.
  m_ui->libVersionlabel->setText(QString("VTK:%1, ITK:%2\nDB: %3\nNurbsLib:%4")
                                     .arg(versions.vtk, versions.itk, database, versions.kernel));
}

// The kernel's version is the program's own, from the same function that the dialog uses for its
// version label. An empty database text becomes "no DB found".
LibraryVersions linkedLibraryVersions(const QString& database) {
  return {.vtk = vtkVersion::GetVTKVersion(),
          .itk = itk::Version::GetITKVersion(),
          .kernel = QString::fromStdString(getVersionString()),
          .database = database.isEmpty() ? "no DB found" : database};
}

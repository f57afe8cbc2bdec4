#include "shell/shell_window.h"

#include <QBoxLayout>
#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "shell/local_account.h"
#include "shell/program_launcher.h"
#include "support/prompts/user_prompts.h"

namespace {

enum Column { kPatient, kCaseId, kLastSave };

}  // namespace

ShellWindow::ShellWindow(const LocalAccount& account, ProgramLauncher& launcher,
                         UserPrompts& prompts)
    : m_account(account),
      m_launcher(launcher),
      m_prompts(prompts),
      m_heading(new QLabel),
      m_cases(new QTreeWidget),
      m_openButton(new QPushButton(tr("&Open case"))),
      m_partnerButton(new QPushButton(tr("Open as &partner"))) {
  setWindowTitle(tr("Tarvelune cases"));
  resize(680, 420);

  m_cases->setHeaderLabels({tr("Patient"), tr("Case ID"), tr("Last save")});
  m_cases->setRootIsDecorated(false);
  m_cases->setAlternatingRowColors(true);
  m_cases->header()->setStretchLastSection(false);
  m_cases->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_cases->header()->setSectionResizeMode(kPatient, QHeaderView::Stretch);
  m_cases->header()->setMinimumSectionSize(fontMetrics().horizontalAdvance("000000000000"));
  m_cases->setStyleSheet("QTreeView::item { padding: 4px; }");

  auto* newButton = new QPushButton(tr("&New case from DICOM folder…"));
  newButton->setObjectName("newCaseButton");
  auto* orderButton = new QPushButton(tr("From a lab's o&rder…"));
  orderButton->setObjectName("newOrderCaseButton");
  orderButton->setToolTip(
      tr("A new case of the models in a lab's order folder (.3ox, .xml, .stl)"));
  auto* vendorButton = new QPushButton(tr("From a CT &vendor's export…"));
  vendorButton->setObjectName("newVendorCaseButton");
  vendorButton->setToolTip(
      tr("A new case from a CT's DICOM folder that holds the vendor's planning (Export.xml)"));
  m_openButton->setObjectName("openCaseButton");
  m_partnerButton->setObjectName("openPartnerCaseButton");
  m_partnerButton->setToolTip(
      tr("Opens the case as %1, in a copy of its own, so that the two programs can plan it "
         "together in a remote session")
          .arg(m_account.partner().name));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(newButton);
  buttons->addWidget(orderButton);
  buttons->addWidget(vendorButton);
  buttons->addStretch();
  buttons->addWidget(m_partnerButton);
  buttons->addWidget(m_openButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_heading);
  layout->addWidget(m_cases);
  layout->addLayout(buttons);

  connect(newButton, &QPushButton::clicked, this, &ShellWindow::chooseDicomFolder);
  connect(orderButton, &QPushButton::clicked, this, &ShellWindow::chooseOrderFolder);
  connect(vendorButton, &QPushButton::clicked, this, &ShellWindow::chooseVendorFolder);
  connect(m_openButton, &QPushButton::clicked, this, &ShellWindow::openSelectedCase);
  connect(m_cases, &QTreeWidget::itemActivated, this, &ShellWindow::openSelectedCase);
  connect(m_partnerButton, &QPushButton::clicked, this, [this] {
    if (const QString id = selectedCaseId(); !id.isEmpty()) m_launcher.openCaseAsPartner(id);
  });
  connect(&m_launcher, &ProgramLauncher::programEnded, this, &ShellWindow::refresh);
  // A case appears, or moves up, as soon as a program has made or saved it.
  m_settle.setSingleShot(true);
  m_settle.setInterval(300);
  connect(&m_folders, &QFileSystemWatcher::directoryChanged, &m_settle,
          qOverload<>(&QTimer::start));
  connect(&m_settle, &QTimer::timeout, this, &ShellWindow::refresh);
  refresh();
}

void ShellWindow::watchCaseFolders() {
  const QDir cases(QDir::cleanPath(m_account.caseFolder({})));
  cases.mkpath(".");
  QStringList folders;
  for (const QString& folder :
       QStringList{cases.path()} + cases.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString path = cases.filePath(folder);
    if (!m_folders.directories().contains(path)) folders << path;
  }
  if (!folders.isEmpty()) m_folders.addPaths(folders);
}

void ShellWindow::refresh() {
  watchCaseFolders();
  const QString selected = selectedCaseId();
  m_cases->clear();
  for (const LocalCase& entry : m_account.cases()) {
    // The program's description keeps an empty given name's place with a second blank.
    auto* row = new QTreeWidgetItem(m_cases, {entry.patient.simplified(), entry.id,
                                              entry.lastSave.toString("yyyy-MM-dd hh:mm")});
    if (entry.id == selected || !m_cases->currentItem()) m_cases->setCurrentItem(row);
  }
  const bool hasCases = m_cases->topLevelItemCount() > 0;
  m_heading->setText(hasCases ? tr("Cases on this computer")
                              : tr("No cases yet. Begin one from a patient's CT, a lab's order or "
                                   "a CT vendor's export."));
  m_openButton->setEnabled(hasCases);
  m_partnerButton->setEnabled(hasCases);
}

void ShellWindow::changeEvent(QEvent* event) {
  // The user may have saved in the program's window.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) refresh();
  QWidget::changeEvent(event);
}

QString ShellWindow::selectedCaseId() const {
  const QTreeWidgetItem* row = m_cases->currentItem();
  return row ? row->text(kCaseId) : QString();
}

void ShellWindow::openSelectedCase() {
  if (const QString id = selectedCaseId(); !id.isEmpty()) m_launcher.openCase(id);
}

void ShellWindow::chooseDicomFolder() {
  const QString folder =
      m_prompts.chooseFile({.kind = FileRequest::Folder,
                            .title = tr("Choose the folder with the CT's DICOM files"),
                            .start = QDir::homePath(),
                            .parent = this});
  if (!folder.isEmpty()) m_launcher.startNewCase(folder);
}

void ShellWindow::chooseOrderFolder() {
  const QString folder = m_prompts.chooseFile({.kind = FileRequest::Folder,
                                               .title = tr("Choose the folder of the lab's order"),
                                               .start = QDir::homePath(),
                                               .parent = this});
  if (!folder.isEmpty()) m_launcher.startNewCase(folder, "Prentix");
}

void ShellWindow::chooseVendorFolder() {
  const QString folder = m_prompts.chooseFile(
      {.kind = FileRequest::Folder,
       .title = tr("Choose the folder with the CT's DICOM files and the vendor's export"),
       .start = QDir::homePath(),
       .parent = this});
  if (folder.isEmpty()) return;
  const PromptAnswer jaw = m_prompts.show(
      {.text = tr("Which jaw's planning does the case take from the vendor's export?"),
       .title = tr("New case"),
       .icon = QMessageBox::Question,
       .buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
       .buttonTexts = {{QMessageBox::Yes, tr("Upper jaw")}, {QMessageBox::No, tr("Lower jaw")}},
       .parent = this});
  if (jaw.button != QMessageBox::Yes && jaw.button != QMessageBox::No) return;
  m_launcher.startNewCase(folder, "wendelholm", jaw.button == QMessageBox::Yes ? 0 : 1);
}

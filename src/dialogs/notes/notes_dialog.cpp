/*
 * Builds the notes window, fills its table from the host and turns clicks into host calls and
 * commands. Each table cell carries the id of its note, and the slots find the selected note
 * through the current row, so no row number is kept between calls. Creating a note runs the entry
 * dialog, lets the host record the text, refills the table, selects the last row and then sends
 * the commands that follow a new note. Selecting a row by code or by mouse ends in doItemClicked,
 * which rebuilds the comment pane and the state of the buttons. An open mode of 0 is applied last,
 * over whatever the other rules enabled.
 */
#include "dialogs/notes/notes_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "casefile/texts/archive_text.h"
#include "dialogs/notes/note_entry_dialog.h"
#include "support/texts/status_names.h"

namespace {

using enum oxaGuiCommand;

// Column of the status cell, the one rewritten by updateNote and left out of the double-click
// jump. It must match the order of the header labels and of the cells set in fillTable.
constexpr int kStatusColumn = 3;

// The window's texts are split over two translation contexts. A text looked up under the wrong one
// finds no translation and comes back as it was passed in.
QString noteText(const char* text) { return QCoreApplication::translate("DlgNotes", text); }
QString formText(const char* text) { return QCoreApplication::translate("DlgNotesClass", text); }

// Makes a read-only cell that carries the note's id as a string under Qt::UserRole. The caller
// hands the item to the table, which then owns it.
QTableWidgetItem* cell(const QString& text, const ON_UUID& note) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  item->setData(Qt::UserRole, toQString(note));
  return item;
}

// A status without an icon path is shown as "No Status". Its icon is cleared explicitly, because
// updateNote reuses the cell and the old icon would otherwise stay beside the new text.
void setStatusCell(QTableWidgetItem& item, int status, bool transparent) {
  const QString icon = getCaseStatusIconPath(status, transparent);
  item.setText(icon.isEmpty() ? QStringLiteral("No Status") : getCaseStatusName(status));
  item.setIcon(icon.isEmpty() ? QIcon() : QIcon(icon));
}

QGridLayout* gridOf(QWidget* owner) {
  auto* grid = new QGridLayout(owner);
  grid->setSpacing(6);
  grid->setContentsMargins(11, 11, 11, 11);
  return grid;
}

}  // namespace

// The host is held by reference and must outlive the dialog. The default runEntryDialog executes
// the entry dialog modally and can be replaced after construction.
DlgNotes::DlgNotes(INotesHost& host, QWidget* parent)
    : QDialog(parent),
      runEntryDialog([](DlgNoteAdd& entry) { return entry.exec(); }),
      m_host(host),
      m_pickButtonText(noteText("New Note at Pick Position")),
      m_centerButtonText(noteText("New Note at Center Point")),
      m_cancelPickText(noteText("Cancel New Note")) {
  setObjectName("DlgNotesClass");
  setWindowTitle(formText("Notes"));
  resize(667, 391);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  auto* outer = gridOf(this);
  auto* top = new QGroupBox(this);
  top->setObjectName("groupBox");
  top->setMinimumSize(600, 0);
  auto* topRow = new QHBoxLayout(top);
  topRow->setSpacing(6);
  topRow->setContentsMargins(11, 11, 11, 11);
  m_newNoteCenter = new QPushButton(m_centerButtonText, top);
  m_newNoteCenter->setObjectName("pushButton_NewNoteCenter");
  m_newNoteCenter->setToolTip(
      formText("Create a new note at the intersection point of the three slice planes."));
  m_newNote = new QPushButton(m_pickButtonText, top);
  m_newNote->setObjectName("pushButton_NewNote");
  m_newNote->setToolTip(formText("Create a new note at any mouse picked position."));
  m_hint = new QLabel(
      formText(
          "Click on one of the 3 slice views (green, blue or red) to define a reference point!"),
      top);
  m_hint->setObjectName("label_2_HintNewNote");
  m_hint->hide();
  topRow->addWidget(m_newNoteCenter);
  topRow->addWidget(m_newNote);
  topRow->addWidget(m_hint);
  topRow->addStretch();
  outer->addWidget(top, 0, 0);

  auto* body = new QGroupBox(this);
  body->setObjectName("groupBox_Body");
  body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* column = new QVBoxLayout(body);
  column->setSpacing(6);
  column->setContentsMargins(11, 11, 11, 11);
  m_table = new QTableWidget(0, 4, body);
  m_table->setObjectName("tableWidget");
  m_table->setMinimumSize(0, 100);
  // Whole rows are selected, so a click in any column picks the note.
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The Status column takes the spare width, whatever resizeColumnsToContents later measures for
  // it.
  m_table->horizontalHeader()->setStretchLastSection(true);
  m_table->setHorizontalHeaderLabels(
      {formText("Keywords"), formText("Creator"), formText("Date"), formText("Status")});
  m_comments = new QTextEdit(body);
  m_comments->setObjectName("textEdit_Comment");
  m_comments->setReadOnly(true);
  m_comments->setMaximumSize(16777215, 100);
  column->addWidget(m_table);
  column->addWidget(m_comments);
  outer->addWidget(body, 1, 0);

  auto* footer = new QGroupBox(formText("Selected Note:"), this);
  footer->setObjectName("groupBox_Footer");
  auto* row = gridOf(footer);
  m_jump = new QPushButton(formText("Jump to"), footer);
  m_jump->setObjectName("jumpButton");
  m_newComment = new QPushButton(formText("Add Comment"), footer);
  m_newComment->setObjectName("pushButton_NewComment");
  m_status = new QComboBox(footer);
  m_status->setObjectName("comboBox_Status");
  m_allowMovement = new QCheckBox(formText("Allow Note Movement"), footer);
  m_allowMovement->setObjectName("checkBox_AllowNoteMovement");
  m_allowMovement->setChecked(m_host.isNoteMovementAllowed());
  m_allowMovement->hide();
  m_delete = new QPushButton(formText("Delete"), footer);
  m_delete->setObjectName("deleteButton");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, footer);
  buttons->setObjectName("buttonBox");
  row->addWidget(m_jump, 0, 0);
  row->addWidget(m_newComment, 0, 1);
  row->addWidget(m_status, 0, 2);
  row->addWidget(m_allowMovement, 0, 3);
  row->addWidget(m_delete, 0, 4);
  row->addWidget(buttons, 0, 5);
  outer->addWidget(footer, 2, 0);
  // The form keeps the pick and the moving of markers hidden.
  m_newNote->hide();

  connect(m_newNote, &QPushButton::clicked, this, &DlgNotes::clickNewNote);
  connect(m_newNoteCenter, &QPushButton::clicked, this, &DlgNotes::clickNewNoteCenter);
  connect(m_newComment, &QPushButton::clicked, this, &DlgNotes::clickNewComment);
  connect(m_delete, &QPushButton::clicked, this, &DlgNotes::deleteButtonClick);
  connect(m_jump, &QPushButton::clicked, this, &DlgNotes::jumpButtonClick);
  // QComboBox emits activated when the user chooses an entry, not when code sets the index.
  // Connected to currentIndexChanged, syncStatusCombo would send a status command each time a note
  // is selected.
  connect(m_status, qOverload<int>(&QComboBox::activated), this, &DlgNotes::clickComboStatus);
  connect(m_table, &QTableWidget::itemClicked, this, &DlgNotes::doItemClicked);
  connect(m_allowMovement, &QCheckBox::clicked, this, &DlgNotes::clickAllowNoteMovement);
  connect(m_table, &QTableWidget::itemDoubleClicked, this, &DlgNotes::doItemDoubleClicked);
  connect(buttons, &QDialogButtonBox::accepted, this, &DlgNotes::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &DlgNotes::reject);

  fillStatusCombo();
  syncStatusCombo();
  applyOpenMode();
}

QString DlgNotes::dateText(const QDateTime& date) { return date.toString("yyyy-MMM-dd hh:mm:ss"); }

// The table is read afresh on each show, before the base class handles the event, so changes made
// while the dialog was hidden appear.
void DlgNotes::showEvent(QShowEvent* event) {
  fillTable();
  QDialog::showEvent(event);
}

// Rebuilds all rows in the host's order. Emptying the table also drops the current row, so
// getCurrentNote gives the nil id afterwards until a caller selects again, as createNoteAt and
// selectRow do.
void DlgNotes::fillTable() {
  m_table->clearContents();
  m_table->setRowCount(0);
  for (const NoteRow& note : m_host.noteRows()) {
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setItem(row, 0, cell(note.keywords, note.id));
    m_table->setItem(row, 1, cell(note.creator, note.id));
    m_table->setItem(row, 2, cell(dateText(note.date), note.id));
    // The cell starts without text, since setStatusCell fills in both text and icon.
    QTableWidgetItem* status = cell({}, note.id);
    setStatusCell(*status, note.status, false);
    m_table->setItem(row, kStatusColumn, status);
  }
  // The dates and names are read whole; the last column takes the room that is left.
  m_table->resizeColumnsToContents();
}

// Lists the statuses from kRequiresAttention to kSolved in numeric order. They are found again by
// their names, not by index, so the names must differ from one another.
void DlgNotes::fillStatusCombo() {
  const QSignalBlocker blocker(m_status);
  m_status->clear();
  for (int status = kRequiresAttention; status <= kSolved; ++status)
    m_status->addItem(QIcon(getCaseStatusIconPath(status, false)), getCaseStatusName(status));
}

// Shows the selected note's status in the box. A status whose name is not in the list makes
// findText return -1, which leaves the box without a current entry. With no note selected the box
// keeps what it showed.
void DlgNotes::syncStatusCombo() {
  const ON_UUID note = getCurrentNote();
  if (note.isNil()) return;
  for (const NoteRow& row : m_host.noteRows()) {
    if (row.id == note)
      m_status->setCurrentIndex(m_status->findText(getCaseStatusName(row.status)));
  }
}

// Switches off the controls that change notes when the open mode is 0; "Jump to" stays usable. It
// does not enable anything, so it has to run after the code that does.
void DlgNotes::applyOpenMode() {
  if (m_host.openMode() != 0) return;
  for (QWidget* control : std::initializer_list<QWidget*>{m_newNote, m_newNoteCenter, m_newComment,
                                                          m_delete, m_status})
    control->setEnabled(false);
}

// Sets the buttons from the host's permission and from whether the table has rows. A row need not
// be selected for the lower buttons to be enabled; their slots check that themselves.
void DlgNotes::updateButtons() {
  const bool mayCreate = m_host.mayCreateNotes();
  const bool hasRows = m_table->rowCount() > 0;
  m_newNote->setEnabled(mayCreate);
  m_newNoteCenter->setEnabled(mayCreate);
  m_jump->setEnabled(hasRows);
  m_allowMovement->setEnabled(hasRows);
  // The slots act only on a selected note.
  for (QWidget* control : std::initializer_list<QWidget*>{m_newComment, m_status, m_delete})
    control->setEnabled(hasRows);
  syncStatusCombo();
  applyOpenMode();
}

// Reads the id from the first cell of the current row. Without a current row the row number is -1,
// the table returns no item, and the result is the nil id.
ON_UUID DlgNotes::getCurrentNote() const {
  const QTableWidgetItem* item = m_table->item(m_table->currentRow(), 0);
  return item ? ON_UuidFromString(item->data(Qt::UserRole).toString().toStdString()) : ON_UUID{};
}

// Searches the rows for the id and gives -1 when none has it. The stored strings are parsed back,
// so ids are compared and not their spelling.
int DlgNotes::rowOf(const ON_UUID& note) const {
  for (int row = 0; row < m_table->rowCount(); ++row) {
    if (const QTableWidgetItem* item = m_table->item(row, 0);
        item && ON_UuidFromString(item->data(Qt::UserRole).toString().toStdString()) == note)
      return row;
  }
  return -1;
}

// The row must exist. Selecting it also makes it the current row, which getCurrentNote reads.
// Selection by code emits no itemClicked, so the slot is called directly.
void DlgNotes::selectAndShow(int row) {
  m_table->selectRow(row);
  m_table->scrollToItem(m_table->item(row, 0));
  doItemClicked();
}

// Rebuilds the comment pane for the current note, or empties it when there is none. The item
// passed in is not used, which is why other methods can call this without one.
void DlgNotes::doItemClicked(QTableWidgetItem*) {
  const ON_UUID note = getCurrentNote();
  if (note.isNil()) {
    m_comments->setHtml({});
  } else {
    QString page =
        "<!DOCTYPE html PUBLIC '-//W3C//DTD XHTML 1.0 Transitional//EN' "
        "'http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd'> "
        "<html xmlns='http://www.w3.org/1999/xhtml' ><head>\t<title>Comments Page</title>"
        "<style type='text/css'>p.indent {margin-left:.5in;text-indent:-.5in;}"
        "span.green {color:green;}span.blue {color:blue;} </style></head><body>";
    // What users wrote is text, never markup of the page.
    for (const NoteCommentRow& comment : m_host.noteComments(note)) {
      page += "<p class='indent'><b><span class='blue'>" + comment.creator.toHtmlEscaped() + ' ' +
              dateText(comment.date) + " </span></b> <span class='green'>" +
              comment.text.toHtmlEscaped() + "</span></p>";
    }
    m_comments->setHtml(page + "</body></html>");
  }
  updateButtons();
  syncStatusCombo();
}

// A double click on the status cell does nothing; in the other columns it does the same as "Jump
// to".
void DlgNotes::doItemDoubleClicked(QTableWidgetItem*) {
  if (m_table->currentColumn() != kStatusColumn) jumpButtonClick();
}

// Runs the entry dialog and stores the text as a new note or as a comment on the selected one.
// Text of nothing but blanks counts as no entry, but accepted text is stored untrimmed: "  a "
// keeps its spaces. The selected note is read after the dialog has closed.
ON_UUID DlgNotes::addNoteOrComment(bool newNote, const Point3d& point) {
  DlgNoteAdd entry(newNote ? 1 : DlgNoteAdd::kComment);
  entry.setWindowFlags(entry.windowFlags() & ~Qt::WindowContextHelpButtonHint);
  if (runEntryDialog(entry) != QDialog::Accepted || entry.getText().trimmed().isEmpty()) return {};
  if (newNote) return m_host.createNote(entry.getKeywords(), entry.getText(), point);
  const ON_UUID note = getCurrentNote();
  return !note.isNil() && m_host.addComment(note, entry.getText()) ? note : ON_UUID{};
}

// Follows a new note through: table, selection, then commands. A nil id, from a cancelled entry or
// a host that could not record it, stops before anything is changed or sent.
ON_UUID DlgNotes::createNoteAt(const Point3d& point, bool picked) {
  const ON_UUID note = addNoteOrComment(true, point);
  if (note.isNil()) return note;
  fillTable();
  if (picked) m_newNote->setText(m_pickButtonText);
  // This counts on the host listing the new note last: with 4 notes before, it is row 4 of the 5
  // now present.
  selectAndShow(m_table->rowCount() - 1);
  m_host.executeCommand(eActivateObject, 1, note, NoGuiCommand, true, {});
  m_host.executeCommand(CaseStatus, 0, {}, NoGuiCommand, true, {});
  const QString comment =
      noteText("Creation of Note") + ' ' + QString::number(m_host.noteNumber(note)) + ' ';
  m_host.executeCommand(CaseStatusComment, -1, {}, NoGuiCommand, true, comment);
  // The box was last set before the status commands went out, so it is read from the host again.
  syncStatusCombo();
  return note;
}

// Does nothing when the host gives no crossing point.
void DlgNotes::clickNewNoteCenter() {
  if (const auto crossing = m_host.sliceCrossing()) createNoteAt(*crossing, false);
}

// Starts a pick, or cancels the one that is running. pickPoint keeps the event loop going, so a
// second click enters this slot again while the first call is still waiting inside it.
void DlgNotes::clickNewNote() {
  if (m_picking) {
    // Ending the pick lets the waiting outer call return without a point, so that call creates no
    // note.
    m_host.cancelPick();
    m_picking = false;
    m_newNote->setText(m_pickButtonText);
    return;
  }
  m_newNote->setText(m_cancelPickText);
  // Must be set before pickPoint, or the second click would start another pick instead of
  // cancelling this one.
  m_picking = true;
  const std::optional<Point3d> point = m_host.pickPoint();
  m_picking = false;
  if (point) createNoteAt(*point, true);
}

void DlgNotes::clickNewComment() {
  addNoteOrComment(false);
  updateButtons();
  doItemClicked();
}

// The status is derived from the entry's name, so the index passed by the signal is not needed.
void DlgNotes::clickComboStatus(int) {
  const ON_UUID note = getCurrentNote();
  if (note.isNil()) return;
  m_host.runGuiCommand(NoteSetStatus, caseStatusFromName(m_status->currentText()), note,
                       NoGuiCommand);
}

void DlgNotes::jumpButtonClick() {
  const ON_UUID note = getCurrentNote();
  if (!note.isNil()) m_host.executeCommand(eActivateObject, 1, note, NoGuiCommand, true, {});
}

// The comments are cleared after the command, so the pane does not go on showing those of the
// deleted note.
void DlgNotes::deleteButtonClick() {
  const ON_UUID note = getCurrentNote();
  if (note.isNil()) return;
  m_host.runGuiCommand(DeleteObject_GUI, 1, note, NoGuiCommand);
  clearCommentView();
  updateButtons();
}

void DlgNotes::clickAllowNoteMovement(bool on) {
  m_host.executeCommand(NoteEnableModification, on ? 2 : 0, {}, NoGuiCommand, true, {});
}

// An id without a row leaves the selection alone, but the buttons are still brought up to date.
bool DlgNotes::showNote(const ON_UUID& note) {
  if (const int row = rowOf(note); row >= 0) selectAndShow(row);
  updateButtons();
  return true;
}

// A row out of range just refills the table and selects nothing: with 3 rows, 0 to 2 can be
// selected and 3 cannot.
void DlgNotes::selectRow(int row) {
  fillTable();
  if (row >= 0 && row < m_table->rowCount()) selectAndShow(row);
}

// Rewrites the status cell in place, which keeps the selection that a refill would drop.
bool DlgNotes::updateNote(const ON_UUID& note) {
  const int row = rowOf(note);
  QTableWidgetItem* status = row >= 0 ? m_table->item(row, kStatusColumn) : nullptr;
  if (!status) return false;
  for (const NoteRow& entry : m_host.noteRows()) {
    if (entry.id == note) setStatusCell(*status, entry.status, true);
  }
  return false;
}

void DlgNotes::clearCommentView() { m_comments->clear(); }

// Closing ends a running pick first, since clickNewNote may still be waiting for its point.
void DlgNotes::accept() {
  m_host.cancelPick();
  done(QDialog::Accepted);
}

void DlgNotes::reject() {
  m_host.cancelPick();
  done(QDialog::Rejected);
}

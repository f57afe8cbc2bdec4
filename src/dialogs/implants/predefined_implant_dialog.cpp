/*
 * Lets the user choose a company and one of its series, and derives sizes, surface and order code
 * from that pair. A change of company reloads the series list and keeps the chosen series if the
 * new company has one of that name. selection() works the implant out from the two current rows at
 * each call. accept() lets only a complete one through, and reject() returns to the pair saved
 * when the dialog was last shown.
 */
#include "dialogs/implants/predefined_implant_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "catalogue/database/database.h"
#include "support/prompts/user_prompts.h"

namespace {

// Takes the values in the order given: index 2 of four or of five. An empty list yields a default
// value, 0 for a number and empty for a text, which computeDefaults() relies on.
template <class Values>
typename Values::value_type middleOf(const Values& values) {
  return values.empty() ? typename Values::value_type() : values[values.size() / 2];
}

void fill(QListWidget& list, const std::vector<QString>& texts, const QString& wanted) {
  list.clear();
  for (const QString& text : texts) {
    if (!text.isEmpty()) list.addItem(text);
  }
  const auto found = list.findItems(wanted, Qt::MatchExactly);
  // A text that is not in the list falls back to the first row. An empty list is left without a
  // current item, which currentText() turns into an empty string.
  list.setCurrentRow(found.isEmpty() ? 0 : list.row(found.front()));
}

QString currentText(const QListWidget& list) {
  return list.currentItem() ? list.currentItem()->text() : QString();
}

}  // namespace

// Each step narrows the next: the diameter picks the lengths, both pick the surface, and all three
// the order code. If it has to stop early, only company and series are set, so isComplete() is
// false.
ImplantSelection computeDefaults(const db::IDatabase& database, const QString& company,
                                 const QString& series) {
  ImplantSelection implant{company, series};
  if (!std::ranges::count(database.getCompanies(), company)) return implant;
  const double diameter = middleOf(database.getDiameters(company, series)).first;
  const double length = middleOf(database.getLengths(company, series, diameter, 0)).first;
  // Also catches a series without lengths, as the middle of an empty list is 0.
  if (length <= 0) return implant;

  // Whole sizes lose their decimals: 4.0 becomes "4", while 3.75 stays "3.75".
  implant.diameter = QString::number(diameter);
  implant.length = QString::number(length);
  implant.surface = middleOf(database.getSurfaceSpecs(company, series, diameter, length));
  implant.orderCode =
      middleOf(database.getOrderCodesByRange(company, series, implant.surface, diameter, length));
  return implant;
}

PredefinedImplantDialog::PredefinedImplantDialog(const db::IDatabase& database, Edition edition,
                                                 const ImplantSelection& preset,
                                                 UserPrompts& prompts, QWidget* parent)
    : QDialog(parent),
      m_database(database),
      m_edition(edition),
      m_prompts(prompts),
      m_companies(new QListWidget),
      m_series(new QListWidget) {
  setObjectName("PredefinedImplantDialog");
  setWindowTitle(tr("Predefined Implants"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  resize(520, 323);
  m_companies->setObjectName("companyTableView");
  m_series->setObjectName("seriesTableView");
  auto* ok = new QPushButton(tr("OK"));
  ok->setObjectName("okPushButton");

  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(tr("Company")), 0, 0);
  layout->addWidget(new QLabel(tr("Series")), 0, 1);
  layout->addWidget(m_companies, 1, 0);
  layout->addWidget(m_series, 1, 1);
  layout->addWidget(ok, 2, 1, Qt::AlignRight);

  // The company comes first, since the series are read for the current one. Both lists are filled
  // before the signal is connected, so nothing is loaded twice.
  loadCompanies(preset.company);
  loadSeries(preset.series);
  m_saved = {currentText(*m_companies), currentText(*m_series)};
  connect(m_companies, &QListWidget::currentRowChanged, this,
          [this] { loadSeries(currentText(*m_series)); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// The two special editions show only companies whose name contains their own word, and the
// excluded names do not apply to them. Otherwise a part of the name is enough to block: excluding
// "Alpha" also hides "Alpha Plus". Case matters.
bool PredefinedImplantDialog::isOffered(const QString& company) const {
  // Plain containment: a blocked name is text, never a pattern.
  const auto contains = [&](const QString& part) { return company.contains(part); };
  if (m_edition.isTravexEdition()) return contains("Pif");
  if (m_edition.isFaltrumEdition()) return contains("Faltrum");
  return !contains("Faltrum") && std::ranges::none_of(m_excluded, contains);
}

void PredefinedImplantDialog::loadCompanies(const QString& wanted) {
  // Clearing and refilling would report rows in between and reload the series for each. As the
  // final row goes unreported too, callers have to load the series themselves.
  const QSignalBlocker quiet(m_companies);
  auto companies = m_database.getCompanies();
  std::erase_if(companies, [this](const QString& name) { return !isOffered(name); });
  fill(*m_companies, companies, wanted);
}

void PredefinedImplantDialog::loadSeries(const QString& wanted) {
  fill(*m_series, m_database.getSeries(currentText(*m_companies)), wanted);
}

ImplantSelection PredefinedImplantDialog::selection() const {
  return computeDefaults(m_database, currentText(*m_companies), currentText(*m_series));
}

void PredefinedImplantDialog::setCompany(const QString& company) {
  const QString series = currentText(*m_series);
  loadCompanies(company);
  loadSeries(series);
}

void PredefinedImplantDialog::setSeries(const QString& series) { loadSeries(series); }

void PredefinedImplantDialog::setExcludedCompanies(std::set<QString> names) {
  m_excluded = std::move(names);
  // Filters the list again at once. The current company stays if it is still offered, else the
  // first one takes its place.
  setCompany(currentText(*m_companies));
}

void PredefinedImplantDialog::showEvent(QShowEvent* event) {
  // Taken at each showing, so cancelling undoes only what was chosen since then.
  m_saved = {currentText(*m_companies), currentText(*m_series)};
  QDialog::showEvent(event);
}

void PredefinedImplantDialog::accept() {
  // An incomplete implant, such as one without an order code, keeps the dialog open with a
  // message.
  if (selection().isComplete()) return QDialog::accept();
  m_prompts.show({.text = tr("Pleace select another company because this implant doesn't exist"),
                  .parent = this});
}

void PredefinedImplantDialog::reject() {
  // Sizes and order code follow from company and series, so they come back with them.
  setCompany(m_saved.first);
  // Has to follow the company, because the name is looked up among the current company's series.
  setSeries(m_saved.second);
  QDialog::reject();
}

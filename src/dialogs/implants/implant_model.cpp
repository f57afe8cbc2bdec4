/*
 * Presents the occupied slots of one quadrant as table rows for a view. Each request for a count
 * or a cell filters the slot map anew, so nothing is cached, but no change signal is sent either:
 * after the slots change, the view needs a new model to lay out its rows again. The map is
 * borrowed and has to outlive the model.
 */
#include "dialogs/implants/implant_model.h"

#include <QCoreApplication>

namespace {

// Gives the headings the translation context of the dialog, so they are looked up among its texts.
class Texts {
  Q_DECLARE_TR_FUNCTIONS(InsertImplantsDlg)
};

}  // namespace

ImplantModel::ImplantModel(const SlotMap* teeth, int quadrant, bool americanNotation,
                           QObject* parent)
    : QAbstractTableModel(parent),
      m_slots(teeth),
      m_quadrant(quadrant),
      m_americanNotation(americanNotation) {}

std::vector<const SlotMap::value_type*> ImplantModel::listed() const {
  std::vector<const SlotMap::value_type*> entries;
  if (!m_slots) return entries;
  for (const auto& entry : *m_slots) {
    // What counts is `free`, not `hasImplant`; a slot with only the latter set stays out of the
    // table.
    if (entry.second.first.quadrant == m_quadrant && !entry.second.second.free)
      entries.push_back(&entry);
  }
  return entries;
}

int ImplantModel::rowCount(const QModelIndex&) const { return static_cast<int>(listed().size()); }

int ImplantModel::columnCount(const QModelIndex&) const { return m_slots ? 5 : 0; }

QVariant ImplantModel::data(const QModelIndex& index, int role) const {
  const auto entries = listed();
  // The row is checked against the list as it is now, since an index may be older than the last
  // change of the slots.
  if (!index.isValid() || index.row() < 0 || index.row() >= std::ssize(entries)) return {};
  const bool isName = index.column() == 1 || index.column() == 2;
  if (role == Qt::TextAlignmentRole) {
    // The views read an alignment as a plain number.
    return static_cast<int>((isName ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
  }
  // Lets a company or series that the column cuts short be read whole.
  if (role == Qt::ToolTipRole && isName) return data(index, Qt::DisplayRole);
  if (role != Qt::DisplayRole) return {};

  const auto& [key, slot] = entries[index.row()]->second;
  switch (index.column()) {
    case 0:
      // The key's own number: the slot's button name tells nothing before the chart is drawn.
      return m_americanNotation ? americanLabel(key) : fdiLabel(key);
    case 1:
      return slot.company;
    case 2:
      return slot.series;
    case 3:
      return slot.diameter;
    case 4:
      return slot.length;
    default:
      return {};
  }
}

QVariant ImplantModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case 0:
      return Texts::tr("Num");
    case 1:
      return Texts::tr("Company");
    case 2:
      return Texts::tr("Series");
    case 3:
      return Texts::tr("Diameter");
    case 4:
      return Texts::tr("Length");
    default:
      return {};
  }
}

bool ImplantModel::setData(const QModelIndex&, const QVariant&, int) { return false; }

#pragma once

#include <QAbstractTableModel>

#include "dialogs/implants/implant_slots.h"

/// The implants of one quadrant of the chart: tooth, company, series, diameter and length. It
/// holds no rows of its own, so it always shows what the teeth hold now. Read-only.
class ImplantModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  /// Without teeth the model is empty.
  ImplantModel(const SlotMap* teeth, int quadrant, bool americanNotation, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  /// The occupied teeth of the quadrant, by universal number.
  std::vector<const SlotMap::value_type*> listed() const;

  const SlotMap* m_slots;
  int m_quadrant;
  bool m_americanNotation;
};

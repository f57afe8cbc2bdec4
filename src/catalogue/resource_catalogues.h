#pragma once

#include <QByteArray>
#include <QString>
#include <map>

/// The texts that the makers' lists in the resources add to the database: descriptions, sleeve
/// definitions and the like, by order code or id and by field.
class ResourceCatalogues {
 public:
  /// Loads every list that is among the registered resources. Returns whether all were, but for the
  /// optional one.
  bool loadResourceCatalogues();

  /// From a JSON array of objects, stores each one's `valueField` under its `keyField`: a text as
  /// it is, an object as compact JSON. Returns whether it was an array.
  bool loadLookupTable(const QByteArray& json, const QString& keyField, const QString& valueField);

  /// Empty when the entry or its field is missing.
  QString getCatalogText(const QString& key, const QString& field) const;
  bool hasCatalog(const QString& key) const { return m_entries.contains(key); }

  /// Of an implant or abutment; empty when there is none.
  QString getImplantDescription(const QString& orderCode) const {
    return getCatalogText(orderCode, "Description");
  }

 private:
  std::map<QString, std::map<QString, QString>> m_entries;
};

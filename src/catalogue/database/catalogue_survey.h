#pragma once

#include <QStringList>

namespace db {

/// What an opened catalogue has lost to damage: its tables that cannot be read, and its models
/// that cannot be read or that lack polygons, each named for the user.
struct CatalogueDamage {
  QStringList lists;
  QStringList models;

  bool empty() const { return lists.isEmpty() && models.isEmpty(); }
  /// For a message: what was lost, or nothing.
  QString describe() const;
};

}  // namespace db

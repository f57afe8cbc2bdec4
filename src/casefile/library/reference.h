#pragma once

#include <QString>

#include "kernel/archive/uuid.h"

/// Leads to an entry of the data library: by its uuid if there is one, else by its key.
struct oxaReference {
  ON_UUID uuid = {};
  /// The name of a resource mesh, a `CatalogueMeshKey` as text, or the name of an attached file.
  QString key = {};

  bool isEmpty() const { return uuid.isNil() && key.isEmpty(); }
  bool namesCatalogueBody() const { return key.contains(';'); }
  const QString& getKey() const { return key; }
  void setName(const QString& name) { key = name; }

  friend bool operator==(const oxaReference&, const oxaReference&) = default;
};

/// Names the model of an implant in the catalogue.
struct CatalogueMeshKey {
  QString company, series, diameter, length, surface;

  QString text() const {
    return company + ';' + series + ';' + diameter + ';' + length + ';' + surface;
  }
};

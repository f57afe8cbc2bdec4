#pragma once

#include <QString>

/// One implant of the catalogue, as the dialogs take and give it.
struct ImplantSelection {
  QString company = {};
  QString series = {};
  /// Numbers as text. For a guide-number cylinder they are its gingival and its bone depth.
  QString diameter = {};
  QString length = {};
  QString orderCode = {};
  QString abutmentOrderCode = {};
  QString surface = {};
  /// The description, ";" and the order code.
  QString abutment = {};

  bool isComplete() const {
    return !(company.isEmpty() || series.isEmpty() || diameter.isEmpty() || length.isEmpty() ||
             orderCode.isEmpty());
  }
  friend bool operator==(const ImplantSelection&, const ImplantSelection&) = default;
};

/// An implant of the case, as the dialogs list it.
struct PlacedImplant {
  /// 1 upper right to 4 lower right, and 1 to 8 from the midline.
  int quadrant = 0;
  int tooth = 0;
  QString company = {};
  QString series = {};
  QString diameter = {};
  QString length = {};
  bool locked = false;
  bool fixationPin = false;
};

/// "36", or "19" in the universal (American) scheme.
QString toothLabel(int quadrant, int tooth, bool universal);

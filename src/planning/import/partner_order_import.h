#pragma once

#include <QString>
#include <QStringList>

class CTarveluneDoc;

/// Brings a partner lab's order folder into the case: every order file, converted, as the case's
/// order object and its enciphered copy "Prentix" on the version, every model of the order placed
/// by the order's jaw and element, named, coloured and marked as the partner's, and the screw axes
/// of its implants as "Screw-Axis". `orderPath` is the folder or a file in it.
///
/// An order file that cannot be read, a folder without exactly one ".3ox" file or no model that
/// loads leave the case as it was and give false; models that do not load and implants without
/// screw axes are named in `problems` of an import that succeeds.
bool importPrentixOrder(CTarveluneDoc& doc, const QString& orderPath, QStringList& problems);

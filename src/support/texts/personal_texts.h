#pragma once

#include <QString>

// Personal texts are stored enciphered under `kPatientNamePassPhrase`, in the case files and in the
// shell's list of cases alike.

QString protectText(const QString& plain);
/// Old cases enciphered Latin-1; what is no valid UTF-8 is taken for that.
QString revealText(const QString& letters);

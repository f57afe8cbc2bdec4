#pragma once

#include <QString>

class ON_Object;

// Personal texts are stored enciphered under `kPatientNamePassPhrase`.

QString protectText(const QString& plain);
/// Old cases enciphered Latin-1; what is no valid UTF-8 is taken for that.
QString revealText(const QString& letters);

/// The patient's name that is stored with the object, in whichever of its three forms.
QString getDicomPatientName(const ON_Object* object);
/// Stores the name enciphered, in place of any that was there.
void setDicomPatientName(ON_Object* object, const QString& name);

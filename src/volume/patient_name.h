#pragma once

#include <QString>

class ON_Object;

/// Keeps the name, enciphered, in the object's user strings, in place of any that was there.
void setDicomPatientName(ON_Object& object, const QString& name);

/// Also reads the forms of older cases. Empty when the object has none.
QString getDicomPatientName(const ON_Object& object);

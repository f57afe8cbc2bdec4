#pragma once

#include <QString>

#include "support/texts/personal_texts.h"

class ON_Object;

/// The patient's name that is stored with the object, in whichever of its three forms.
QString getDicomPatientName(const ON_Object* object);
/// Stores the name enciphered, in place of any that was there.
void setDicomPatientName(ON_Object* object, const QString& name);

/// The patient ID of the DICOM series that the object comes from; empty when none is stored.
QString getDicomPatientId(const ON_Object* object);
/// Stores it enciphered, as the name is.
void setDicomPatientId(ON_Object* object, const QString& id);

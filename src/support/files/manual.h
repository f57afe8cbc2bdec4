#pragma once

#include <QString>

class UserPrompts;

/// Opens the user manual beside the program in the system's viewer, or says that it is missing.
bool openHelpPdf(const QString& language, UserPrompts& prompts);

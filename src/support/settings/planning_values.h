#pragma once

#include <QString>

// Small values that planning tools remember for the user from one run to the next, in the user's
// settings. A key that was never written reads as absent.

bool writePlanningValue(const QString& key, const QString& text);
/// Six significant digits, in the shortest form.
bool writePlanningValueNumber(const QString& key, double value);
/// False, leaving `text` alone, for a key that was never written.
bool readPlanningValue(const QString& key, QString& text);
/// False, leaving `value` alone, for an absent key and for a text that is no number.
bool readPlanningValueNumber(const QString& key, double& value);

class UserPrompts;

/// Asks for a number under `prompt`, offering the one last stored under `key`, or `value` when
/// none is. An answer that is no number is asked again. A number is stored under the key and set
/// in `value`; a cancel or an empty answer returns false and leaves both alone.
bool promptStoredNumber(UserPrompts& prompts, const QString& key, const QString& prompt,
                        double& value);

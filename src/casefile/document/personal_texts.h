#pragma once

class oxaDocument;

/// The case attributes that name the patient. Each is kept enciphered alone, under its key with
/// "CR" appended; cases of before held them in the clear.
inline constexpr const char* kPersonalTextKeys[] = {"Birthday", "ownersDescription", "AliasName",
                                                    "PatientID"};

/// Whether the case's layer holds any of them in the clear.
bool holdsPlainPersonalTexts(const oxaDocument& model);

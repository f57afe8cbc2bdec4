#pragma once

class CTarveluneDoc;
struct NewCaseForm;

/// Presets the form of a new case from what was imported into it: a partner's order gives its jaw
/// (the user chooses where its tooth numbers leave it open or mixed, and is told so), its order
/// codes, patient and the approval that its service reports, which the version keeps enciphered as
/// "Prentix_caseInfo_crypt"; a CT vendor's export gives the jaw of the start and is created,
/// uploaded and shared without a question.
void presetFormFromImports(CTarveluneDoc& doc, NewCaseForm& form);

/*
 * Supplies the texts for the elements of a drilling template from one table indexed by the
 * element's kind. Keys and names go through `textsOf`, which moves a kind out of range to the
 * nearest row. The undo texts go through `undoText`, which answers such a kind with an empty text
 * instead. The table holds untranslated literals, and translation happens at each call.
 */
#include "support/dental/template_elements.h"

#include <QCoreApplication>
#include <algorithm>

#include "support/texts/strings.h"

namespace {

// One row of the table. A null text means that the kind has no such step, and `undoText` turns it
// into an empty string.
struct ElementTexts {
  const char* key;
  const char* name;
  const char* insertion;
  const char* movement = nullptr;
  // May hold "%1", which `getUndoDeleteElementText` replaces with the element's number.
  const char* deletion = nullptr;
  const char* pointDeletion = nullptr;
};

// The row's position is the enum value, so a new kind needs its row at the same place: `Bridge` is
// 4 and reads the fifth row. `QT_TRANSLATE_NOOP` only marks a literal for extraction, and its
// context must equal the one later passed to `translate`, or the translation is not found.
constexpr ElementTexts kElements[] = {
    {"NoProcess", QT_TRANSLATE_NOOP("propnames", "No element"),
     QT_TRANSLATE_NOOP("UndoStentStep", "No element")},
    {"Clamp", QT_TRANSLATE_NOOP("propnames", "Clamp"),
     QT_TRANSLATE_NOOP("UndoStentStep", "the adding of the clamp."),
     QT_TRANSLATE_NOOP("UndoStentStep", "the movement of the clamp contact point."),
     QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the clamp '%1'."),
     QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the clamp contact point.")},
    {"BuccalWire", QT_TRANSLATE_NOOP("propnames", "Buccal wire"),
     QT_TRANSLATE_NOOP("UndoStentStep", "the insertion of the buccal wire contact point."),
     QT_TRANSLATE_NOOP("UndoStentStep", "the movement of the buccal wire contact point."),
     QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the buccal wire."),
     QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the buccal wire contact point.")},
    {"LingualWire", QT_TRANSLATE_NOOP("propnames", "Oral wire"),
     QT_TRANSLATE_NOOP("UndoStentStep", "the insertion of the oral wire contact point."),
     QT_TRANSLATE_NOOP("UndoStentStep", "the movement of the oral wire contact point."),
     QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the oral wire."),
     QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the oral wire contact point.")},
    {"Bridge", QT_TRANSLATE_NOOP("propnames", "Arch"),
     QT_TRANSLATE_NOOP("UndoStentStep", "the insertion of the arch contact point."),
     QT_TRANSLATE_NOOP("UndoStentStep", "the movement of the arch contact point."),
     QT_TRANSLATE_NOOP("UndoStentStep", "deletion of the arch '%1'."),
     QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the arch contact point.")},
    {"MucosaSupport", QT_TRANSLATE_NOOP("propnames", "Mucosal support"),
     QT_TRANSLATE_NOOP("UndoStentStep", "the insertion of the mucosal support contact point."),
     QT_TRANSLATE_NOOP("UndoStentStep", "the movement of the mucosal support contact point."),
     QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the mucosal support '%1'."),
     QT_TRANSLATE_NOOP("UndoStentStep", "the deletion of the mucosal support contact point.")},
    {"SleeveSupport", QT_TRANSLATE_NOOP("propnames", "Sleeve support"),
     QT_TRANSLATE_NOOP("UndoStentStep", "Sleeve support")},
    {"TrimRegion", QT_TRANSLATE_NOOP("propnames", "Trimming region"),
     QT_TRANSLATE_NOOP("UndoStentStep", "Trimming region")},
    {"Waxup", QT_TRANSLATE_NOOP("propnames", "Waxup"), QT_TRANSLATE_NOOP("UndoStentStep", "Waxup")},
    {"Label", QT_TRANSLATE_NOOP("propnames", "Imprint"),
     QT_TRANSLATE_NOOP("UndoStentStep", "Imprint")},
    {"WorkingDir", QT_TRANSLATE_NOOP("propnames", "Working direction"),
     QT_TRANSLATE_NOOP("UndoStentStep", "the defining of working direction.")},
    {"ComputeStent", QT_TRANSLATE_NOOP("propnames", "Compute template solid"),
     QT_TRANSLATE_NOOP("UndoStentStep", "Compute template solid")},
};

// The enum has a fixed underlying type, so a number cast to it can lie outside the enumerators. -1
// becomes `NoProcess` and 15 becomes `ComputeStent`, which keeps the table index within 0 to 11.
TemplateElement clamped(TemplateElement kind) {
  return std::clamp(kind, TemplateElement::NoProcess, TemplateElement::ComputeStent);
}

const ElementTexts& textsOf(TemplateElement kind) {
  return kElements[static_cast<int>(clamped(kind))];
}

// `step` selects the column, so one function serves all the undo texts.
QString undoText(TemplateElement kind, const char* ElementTexts::*step) {
  // A kind that clamping changes is out of range and gets no text: 12 would clamp to 11, differs
  // from it, and yields null rather than the sentence of `ComputeStent`.
  const char* text = kind == clamped(kind) ? textsOf(kind).*step : nullptr;
  return text ? QCoreApplication::translate("UndoStentStep", text) : QString();
}

}  // namespace

const char* getTemplateElementKey(TemplateElement kind) { return textsOf(kind).key; }

QString getTemplateElementName(TemplateElement kind) {
  return QCoreApplication::translate("propnames", textsOf(kind).name);
}

QString getUndoInsertElementText(TemplateElement kind) {
  return undoText(kind, &ElementTexts::insertion);
}

// Only the kinds from `Clamp` to `MucosaSupport` have contact points to move; the others give an
// empty text.
QString getUndoMoveContactPointText(TemplateElement kind) {
  return undoText(kind, &ElementTexts::movement);
}

QString getUndoDeleteElementText(TemplateElement kind, int number) {
  if (number <= 0) return undoText(kind, &ElementTexts::pointDeletion);
  // The number goes in after translation, so a translator may place "%1" freely. `Clamp` with 3
  // gives "the deletion of the clamp '3'." in English. The wire texts have no "%1" and drop the
  // number, and an empty text stays empty.
  return undoText(kind, &ElementTexts::deletion).replace("%1", QString::number(number));
}

// `toInt` gives 0 for text that is no number, so such a name leads to the contact point sentence.
QString getUndoDeleteElementTextFromName(TemplateElement kind, const QString& elementName) {
  return getUndoDeleteElementText(kind, extractFirstNumber(elementName).toInt());
}

/*
 * Looks up display texts by number in constant tables and translates them at the moment of the
 * call, so a newly installed translator shows in the next call. Message ids, view directions and
 * months count from 1 while the tables count from 0, and the range is checked before 1 is
 * subtracted. These lookups end in `translateTextPair`, which needs the same context and source
 * text that the translation macro marked. Language codes have a separate lookup.
 */
#include "support/texts/texts.h"

#include <QCoreApplication>
#include <QHash>
#include <span>

namespace {

// Row n - 1 belongs to the `MessageId` of value n, so a new message goes to the same place in the
// table and in the enumeration. The macro yields just the source text, so the context is written
// twice and both must agree: the first serves the lookup, the second the tool that collects the
// texts. A reworded source text no longer finds its old translation and is shown as it stands.
constexpr TextPair kMessages[] = {
    {"Message",
     QT_TRANSLATE_NOOP(
         "Message",
         "A model scan is needed to design the template. The current case does not contain such a "
         "scan. Please go back to process step Model and insert and align a model scan.")},
    {"Message", QT_TRANSLATE_NOOP("Message",
                                  "No implants have been planned. Please go back to process step "
                                  "Implants and insert one or more implants.")},
    {"StentDesign",
     QT_TRANSLATE_NOOP(
         "StentDesign",
         "The calculated template is not a closed body and not suitable for production. The "
         "template is exported only for inspection. Please make sure that all contact points of "
         "your design features do not touch or intersect the boundary of the model scan.")},
    {"StentDesign", QT_TRANSLATE_NOOP("StentDesign", "Cancel template computation?")},
    {"StentDesign",
     QT_TRANSLATE_NOOP("StentDesign",
                       "If you cancel the calculation process, the entire calculation will have to "
                       "be redone later. Do you really want to cancel?")},
    {"StentDesign", QT_TRANSLATE_NOOP("StentDesign", "Template Computation")},
    {"StentDesign", QT_TRANSLATE_NOOP("StentDesign",
                                      "Calculation of the template geometry failed. Does your "
                                      "design contain a lingual or a buccal wire?")},
    {"DlgNotes", QT_TRANSLATE_NOOP("DlgNotes", "Creation of Note")},
    {"ObjectCommon", QT_TRANSLATE_NOOP("ObjectCommon", "Would you like to delete the model scan?")},
    {"ObjectWaxup",
     QT_TRANSLATE_NOOP("ObjectWaxup", "Would you like to delete the current wax up?")},
    {"ObjectTemplate",
     QT_TRANSLATE_NOOP("ObjectTemplate", "Would you like to delete the template?")},
    {"ObjectTemplate",
     QT_TRANSLATE_NOOP("ObjectTemplate", "Would you like to delete the template design?")},
    {"Message", QT_TRANSLATE_NOOP("Message", "The object must be unlocked!")},
    {"ObjectCommon", QT_TRANSLATE_NOOP("ObjectCommon", "Delete model scan")},
    {"ObjectWaxup", QT_TRANSLATE_NOOP("ObjectWaxup", "Delete Wax up")},
    {"ObjectTemplate", QT_TRANSLATE_NOOP("ObjectTemplate", "Delete template")},
    {"ObjectTemplate", QT_TRANSLATE_NOOP("ObjectTemplate", "Delete template design")},
    {"Message", QT_TRANSLATE_NOOP("Message", "The object must be unlocked first")},
    {"Message", QT_TRANSLATE_NOOP("Message", "Delete object")},
    {"Message", QT_TRANSLATE_NOOP("Message", "Are you sure you want to delete the object '%1'?")},
};
// Catches a row or an id added on one side alone, as long as `msg_ObjectDelete` stays the last id.
// It compares counts, so two rows in swapped order pass.
static_assert(std::size(kMessages) == static_cast<size_t>(MessageId::msg_ObjectDelete));

// Direction 1 is the first entry. The context must stay the one that `getViewName` passes.
constexpr const char* kViewNames[] = {
    QT_TRANSLATE_NOOP("ViewNames", "Front"),  QT_TRANSLATE_NOOP("ViewNames", "Left"),
    QT_TRANSLATE_NOOP("ViewNames", "Right"),  QT_TRANSLATE_NOOP("ViewNames", "Top"),
    QT_TRANSLATE_NOOP("ViewNames", "Bottom"), QT_TRANSLATE_NOOP("ViewNames", "User Mode"),
};

constexpr const char* kMonths[] = {
    QT_TRANSLATE_NOOP("CommonFunctions", "January"),
    QT_TRANSLATE_NOOP("CommonFunctions", "February"),
    QT_TRANSLATE_NOOP("CommonFunctions", "March"),
    QT_TRANSLATE_NOOP("CommonFunctions", "April"),
    QT_TRANSLATE_NOOP("CommonFunctions", "May"),
    QT_TRANSLATE_NOOP("CommonFunctions", "June"),
    QT_TRANSLATE_NOOP("CommonFunctions", "July"),
    QT_TRANSLATE_NOOP("CommonFunctions", "August"),
    QT_TRANSLATE_NOOP("CommonFunctions", "September"),
    QT_TRANSLATE_NOOP("CommonFunctions", "October"),
    QT_TRANSLATE_NOOP("CommonFunctions", "November"),
    QT_TRANSLATE_NOOP("CommonFunctions", "December"),
};

// Shares the context of the long names, so "May", which stands in both tables, has one translation
// for both.
constexpr const char* kShortMonths[] = {
    QT_TRANSLATE_NOOP("CommonFunctions", "Jan"), QT_TRANSLATE_NOOP("CommonFunctions", "Feb"),
    QT_TRANSLATE_NOOP("CommonFunctions", "Mar"), QT_TRANSLATE_NOOP("CommonFunctions", "Apr"),
    QT_TRANSLATE_NOOP("CommonFunctions", "May"), QT_TRANSLATE_NOOP("CommonFunctions", "Jun"),
    QT_TRANSLATE_NOOP("CommonFunctions", "Jul"), QT_TRANSLATE_NOOP("CommonFunctions", "Aug"),
    QT_TRANSLATE_NOOP("CommonFunctions", "Sep"), QT_TRANSLATE_NOOP("CommonFunctions", "Oct"),
    QT_TRANSLATE_NOOP("CommonFunctions", "Nov"), QT_TRANSLATE_NOOP("CommonFunctions", "Dec"),
};

// With the long month names, number 3 reads index 2, "March"; 0 and 13 give a null text.
QString numberedText(const char* context, std::span<const char* const> texts, int number) {
  if (number < 1 || number > std::ssize(texts)) return {};
  return translateTextPair({context, texts[number - 1]});
}

}  // namespace

QString translateTextPair(const TextPair& text) {
  return QCoreApplication::translate(text.context, text.source);
}

QString getMessageText(MessageId id) {
  const int number = static_cast<int>(id);
  // An id cast from a number outside the table, such as 42, gives "unknown msg id:42",
  // untranslated, instead of reading past the end.
  if (number < 1 || number > std::ssize(kMessages)) return QString("unknown msg id:%1").arg(number);
  return translateTextPair(kMessages[number - 1]);
}

QString getViewName(int direction) { return numberedText("ViewNames", kViewNames, direction); }

QString getMonthName(int month, bool shortForm) {
  // The choice converts to a span only while both month tables have the same length; with
  // different lengths it would not compile.
  return numberedText("CommonFunctions", shortForm ? kShortMonths : kMonths, month);
}

QString normalizeLanguageCode(const QString& code) {
  static const QHash<QString, QString> kLanguages = {
      {"de", "de"},  {"deu", "de"}, {"fr", "fr"}, {"fra", "fr"}, {"fre", "fr"}, {"es", "es"},
      {"spa", "es"}, {"esp", "es"}, {"it", "it"}, {"ita", "it"}, {"ru", "ru"},  {"rus", "ru"}};
  // "DEU" is lowered and gives "de". Codes are matched whole, so "de_DE" is not found and gives
  // "en", as does "en" itself, which has no entry.
  return kLanguages.value(code.toLower(), "en");
}

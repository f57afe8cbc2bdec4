#pragma once

#include <QString>

/// A text in a table, declared with QT_TRANSLATE_NOOP and translated when it is asked for.
struct TextPair {
  const char* context;
  const char* source;
};
QString translateTextPair(const TextPair& text);

/// Recurring titles and bodies of messages.
enum class MessageId {
  ModelScanNeeded = 1,
  ImplantsNeeded,
  TemplateNotManifold,
  TemplateComputationCancel,
  TemplateComputationRequestCancel,
  DlgTitleTemplateNotManifold,
  TemplateComputationFailed,
  CreateNote,
  msg_DeleteModel,
  msg_DeleteWaxup,
  msg_DeleteStent,
  msg_DeleteStentDesign,
  msg_ObjectUnlockBeforeDelete,
  msg_DeleteModel_title,
  msg_DeleteWaxup_title,
  msg_DeleteStent_title,
  msg_DeleteStentDesign_title,
  msg_ObjectLocked_title,
  msg_ObjectDelete_title,
  msg_ObjectDelete,  ///< Leaves %1 for the name of the object.
};
QString getMessageText(MessageId id);

/// The name of a direction of the 3-D view, 1 (front) to 6 (user mode); otherwise empty.
QString getViewName(int direction);

/// The name of month 1 to 12; otherwise empty.
QString getMonthName(int month, bool shortForm = false);

/// One of "en", "de", "fr", "es", "it" and "ru"; English for a code that is none of theirs.
QString normalizeLanguageCode(const QString& code);

inline constexpr char kNewSaveDialogTitle[] =
    QT_TRANSLATE_NOOP("DlgNewSave_DONOTTRANSLATE", "New Save on Server");

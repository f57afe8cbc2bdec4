/*
 * Records the exchanged messages as an XML document in memory and prints it with or without
 * personal texts. `addRequest` returns the element of its command, which the caller passes back to
 * `addAnswer` or `addCancel` to complete it. Requests and answers go through `withSecretsMasked`
 * before they are stored, so both forms of `text` print the masked version. Personal texts stay in
 * the stored document and are blanked only in a copy made for printing.
 */
#include "comm/comm_log.h"

#include <tinyxml2.h>

#include <QDateTime>
#include <algorithm>
#include <string_view>

#include "comm/json_messages.h"

namespace {

void addChild(CommLog::Entry entry, const char* name, const std::string& text) {
  entry->InsertNewChildElement(name)->SetText(text.c_str());
}

// What may name a patient or tell about one, in requests, answers and the shell's commands. The
// owner's description of a case is the patient's name and jaw.
constexpr std::string_view kPersonalMembers[] = {
    "patientName", "patient_name", "birthDate",        "birthday",         "Birthday",
    "alias",       "AliasName",    "patientID",        "PatientID",        "Label",
    "Comment",     "comment",      "message",          "caseInfo",         "filePath",
    "path",        "DoctorsName",  "ownerDescription", "ownersDescription"};

void blankPersonalTexts(ShellJson& value) {
  if (!value.is_structured()) return;
  // Works at any depth, and a matching member is replaced whole, even if it is an object or array.
  // Names must match exactly, case included. {"case": {"alias": "X", "teeth": [11]}} becomes
  // {"case": {"alias": "", "teeth": [11]}}; array elements have their index as key and so are only
  // searched.
  for (auto&& [key, member] : value.items()) {
    if (std::ranges::find(kPersonalMembers, key) != std::end(kPersonalMembers)) {
      member = "";
    } else {
      blankPersonalTexts(member);
    }
  }
}

/// The JSON text of a request or an answer, without its personal texts.
void blankPersonalTexts(tinyxml2::XMLElement* element) {
  // A command that was cancelled or is still running has no answer element.
  if (!element || !element->GetText()) return;
  ShellJson value = ShellJson::parse(element->GetText(), nullptr, false);
  // In text that does not parse, personal members cannot be located, so all of it goes.
  if (value.is_discarded()) {
    element->SetText("");
    return;
  }
  blankPersonalTexts(value);
  element->SetText(value.dump(4).c_str());
}

std::string now() {
  return QDateTime::currentDateTime().toString("yyyy-MMM-dd hh:mm:ss.zzz").toStdString();
}

}  // namespace

CommLog::CommLog() : m_document(std::make_unique<tinyxml2::XMLDocument>()) {
  // The methods reach Commands as the root's first child without a null check, so it has to stay
  // there.
  m_document->Parse(R"(<?xml version="1.0" encoding="UTF-8"?>
<?xml-stylesheet type="text/xsl" href="tarvelune-comm-log.xslt"?>
<CommLog><Commands/></CommLog>)");
}

CommLog::~CommLog() = default;

CommLog::Entry CommLog::addRequest(const ShellJson& request) {
  // The document owns the element, so the returned entry is valid only as long as this log.
  const Entry entry =
      m_document->RootElement()->FirstChildElement()->InsertNewChildElement("Command");
  entry->SetAttribute("cmdID", qUtf8Printable(answerText(request, "commandID")));
  addChild(entry, "command", answerText(request, "command").toStdString());
  addChild(entry, "request", messageText(withSecretsMasked(request)));
  addChild(entry, "startDate", now());
  return entry;
}

void CommLog::addLine(const std::string& line) {
  const Entry entry = m_document->RootElement()->FirstChildElement()->InsertNewChildElement("Line");
  addChild(entry, "date", now());
  addChild(entry, "text", line);
}

void CommLog::addAnswer(Entry entry, const ShellJson& answer, long long milliseconds) {
  addChild(entry, "duration", std::to_string(milliseconds));
  addChild(entry, "answer", withSecretsMasked(answer).dump(4));
}

void CommLog::addCancel(Entry entry, long long milliseconds) {
  addChild(entry, "cancel_after", std::to_string(milliseconds));
}

// Keeps the size and the reason, not the content of the message.
void CommLog::addUnreadable(std::size_t bytes, const std::string& reason) {
  const Entry entry =
      m_document->RootElement()->FirstChildElement()->InsertNewChildElement("Unreadable");
  addChild(entry, "date", now());
  addChild(entry, "bytes", std::to_string(bytes));
  addChild(entry, "reason", reason);
}

std::string CommLog::text(bool personalTexts) const {
  tinyxml2::XMLPrinter printer;
  if (personalTexts) {
    m_document->Print(&printer);
    return printer.CStr();
  }
  // Blanking the stored document instead would lose the texts for a later call that wants them.
  tinyxml2::XMLDocument copy;
  m_document->DeepCopy(&copy);
  // Line and Unreadable elements are siblings of the commands, so the loop selects by name.
  for (auto* entry = copy.RootElement()->FirstChildElement()->FirstChildElement("Command"); entry;
       entry = entry->NextSiblingElement("Command")) {
    blankPersonalTexts(entry->FirstChildElement("request"));
    blankPersonalTexts(entry->FirstChildElement("answer"));
  }
  copy.Print(&printer);
  return printer.CStr();
}

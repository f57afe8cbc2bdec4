#include "comm/comm_log.h"

#include <tinyxml2.h>

#include <QDateTime>

#include "comm/json_messages.h"

namespace {

void addChild(CommLog::Entry entry, const char* name, const std::string& text) {
  entry->InsertNewChildElement(name)->SetText(text.c_str());
}

std::string now() {
  return QDateTime::currentDateTime().toString("yyyy-MMM-dd hh:mm:ss.zzz").toStdString();
}

}  // namespace

CommLog::CommLog() : m_document(std::make_unique<tinyxml2::XMLDocument>()) {
  m_document->Parse(R"(<?xml version="1.0" encoding="UTF-8"?>
<?xml-stylesheet type="text/xsl" href="tarvelune-comm-log.xslt"?>
<CommLog><Commands/></CommLog>)");
}

CommLog::~CommLog() = default;

CommLog::Entry CommLog::addRequest(const ShellJson& request) {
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

void CommLog::addUnreadable(std::size_t bytes, const std::string& reason) {
  const Entry entry =
      m_document->RootElement()->FirstChildElement()->InsertNewChildElement("Unreadable");
  addChild(entry, "date", now());
  addChild(entry, "bytes", std::to_string(bytes));
  addChild(entry, "reason", reason);
}

std::string CommLog::text() const {
  tinyxml2::XMLPrinter printer;
  m_document->Print(&printer);
  return printer.CStr();
}

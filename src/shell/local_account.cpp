#include "shell/local_account.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>

#include "support/files/case_folders.h"
#include "support/files/files.h"
#include "support/files/platform.h"
#include "support/texts/personal_texts.h"

namespace {

constexpr qulonglong kFirstCaseId = 100001;
constexpr char kLabelFile[] = "case-label.json";
// The patient is kept enciphered, as the case files keep personal texts; labels of before hold
// "patient" in the clear.
constexpr char kProtectedPatient[] = "patientCR";
// Who made the case: a copy for the partner is still the maker's case.
constexpr char kOwner[] = "ownerID";
// The program's menu bar with every menu it has; "0" leaves the bar empty.
constexpr char kEveryMenu[] = "1024";

bool isId(const QString& text) {
  return QRegularExpression(R"(\A[1-9][0-9]{0,8}\z)").match(text).hasMatch();
}

/// A case id that comes over the pipe may only name a folder below the user's.
bool isPlainId(const QString& caseId) {
  static const QRegularExpression plainId("^[0-9A-Za-z_-]+$");
  return plainId.match(caseId).hasMatch();
}

ShellJson readJson(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  return ShellJson::parse(file.readAll().toStdString(), nullptr, false);
}

bool writeJson(const QString& path, const ShellJson& value, QString* error = nullptr) {
  return replaceFile(path, QByteArray::fromStdString(value.dump(2) + "\n"), error);
}

QString patientOfLabel(const ShellJson& label) {
  const QString letters = answerText(label, kProtectedPatient);
  return letters.isEmpty() ? answerText(label, "patient") : revealText(letters);
}

QStringList caseIdsIn(const QDir& userFolder) {
  QStringList ids = userFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  ids.erase(std::remove_if(ids.begin(), ids.end(), std::not_fn(isId)), ids.end());
  return ids;
}

}  // namespace

LocalAccount::LocalAccount(Role role)
    : m_role(role),
      m_settings(role == Role::Partner ? swapped(defaultSettings()) : defaultSettings()) {
  // Letters and digits alone, so that it passes every form unchanged where one forgets to encode.
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QRandomGenerator& random = *QRandomGenerator::system();
  for (int i = 0; i < 24; ++i) m_password += QChar(kLetters[random.bounded(62)]);
}

bool LocalAccount::checkLogin(const QString& user, const QString& password) const {
  return !m_password.isEmpty() && user == loginName() && password == m_password;
}

LocalPartner LocalAccount::partner() const {
  const ShellJson& stored =
      m_settings.contains("partner") ? m_settings["partner"] : defaultSettings()["partner"];
  return {answerText(stored, "userID"), answerText(stored, "userDescription")};
}

QString LocalAccount::settingsPath() { return getDataRoot() + "/shell-settings.json"; }

ShellJson LocalAccount::defaultSettings() {
  return {{"userID", "1001"},
          {"userDescription", qEnvironmentVariable("USER", "Local user")},
          {"language", "en"},
          {"partner", {{"userID", "1002"}, {"userDescription", "Second local user"}}},
          {"app_settings",
           {{"features", {{"cf_602", "1"}, {"cf_665", "0"}}},
            {"menuOptions", kEveryMenu},
            {"hasMeshFineFit", "1"},
            {"hasPlusSign", "1"},
            {"hasRemoteAssistance", "1"}}}};
}

ShellJson LocalAccount::swapped(ShellJson settings) {
  ShellJson& partner = settings["partner"];
  if (!partner.is_object()) partner = defaultSettings()["partner"];
  for (const char* key : {"userID", "userDescription"}) std::swap(settings[key], partner[key]);
  return settings;
}

bool LocalAccount::load(QString& error) {
  if (!QFile::exists(settingsPath())) return store(&error);
  ShellJson settings = readJson(settingsPath());
  // Each user's id is to be a number: the partner's becomes the second user's own.
  const bool partnerIsId =
      m_role == Role::User ||
      (settings.is_object() &&
       isId(answerText(settings.value("partner", defaultSettings()["partner"]), "userID")));
  if (!settings.is_object() || !isId(answerText(settings, "userID")) || !partnerIsId ||
      !settings["app_settings"].is_object()) {
    error = QCoreApplication::translate("Shell",
                                        "%1 must hold a JSON object with a \"userID\" of digits in "
                                        "quotes and an object \"app_settings\". "
                                        "Correct the file, or delete it to get the defaults.")
                .arg(settingsPath());
    return false;
  }
  // The program takes any message that holds a "command", at whatever depth, for a command.
  if (findAnswerValue(settings, "command")) {
    error = QCoreApplication::translate("Shell",
                                        "%1 must not hold a member named \"command\". Rename it, "
                                        "or delete the file to get the defaults.")
                .arg(settingsPath());
    return false;
  }
  // A file written before the menus were offered gets them as a new one does.
  ShellJson& program = settings["app_settings"];
  if (!program.contains("menuOptions")) program["menuOptions"] = kEveryMenu;
  m_settings = m_role == Role::Partner ? swapped(std::move(settings)) : std::move(settings);
  return true;
}

bool LocalAccount::store(QString* error) const {
  return writeJson(settingsPath(), m_role == Role::Partner ? swapped(m_settings) : m_settings,
                   error);
}

bool LocalAccount::setPredefinedImplant(const QString& company, const QString& series) {
  // The user may have edited the file meanwhile.
  if (QString error; !load(error)) return false;
  const ShellJson line = {{"company", company}, {"series", series}};
  m_settings["app_settings"]["predefined_implants"] = ShellJson::array({line}).dump();
  return store();
}

QString LocalAccount::caseFolder(const QString& caseId) const {
  return getCasesFolder() + "/" + userId() + "/" + caseId;
}

bool LocalAccount::recordCaseComment(const QString& caseId, const QString& message) const {
  return appendCaseLine(caseId, "case-comments.txt", message);
}

bool LocalAccount::recordCaseMessage(const QString& caseId, const QString& recipientId,
                                     const QString& message) const {
  if (recipientId != partner().userId) return false;
  return appendCaseLine(caseId, "case-messages.txt", "to " + recipientId + ": " + message);
}

bool LocalAccount::appendCaseLine(const QString& caseId, const char* fileName,
                                  const QString& message) const {
  if (!isPlainId(caseId) || !QDir(caseFolder(caseId)).exists()) return false;
  QFile file(caseFolder(caseId) + "/" + fileName);
  if (!file.open(QIODevice::Append | QIODevice::Text)) return false;
  QString line = message;
  line.replace('\n', ' ');
  return file.write((line + '\n').toUtf8()) > 0;
}

QString LocalAccount::createCase(const QString& patient) const {
  const QDir userFolder(caseFolder({}));
  if (!userFolder.mkpath(".")) return {};
  qulonglong number = kFirstCaseId;
  for (const QString& id : caseIdsIn(userFolder)) number = std::max(number, id.toULongLong() + 1);

  // Making the folder is what claims an id: of two processes only one succeeds.
  for (;; ++number) {
    const QString id = QString::number(number);
    if (userFolder.mkdir(id)) {
      const ShellJson label = {{kProtectedPatient, protectText(patient)}, {kOwner, userId()}};
      return writeJson(caseFolder(id) + "/" + kLabelFile, label) ? id : QString();
    }
    if (!userFolder.exists(id)) return {};
  }
}

QString LocalAccount::caseOwner(const QString& caseId) const {
  if (!isPlainId(caseId) || !QDir(caseFolder(caseId)).exists()) return {};
  const QString owner = answerText(readJson(caseFolder(caseId) + "/" + kLabelFile), kOwner);
  // A folder of before the owner was noted holds a case that its user made.
  return isId(owner) ? owner : userId();
}

std::vector<LocalCase> LocalAccount::cases() const {
  std::vector<LocalCase> cases;
  for (const QString& id : caseIdsIn(caseFolder({}))) {
    const QDir folder(caseFolder(id));
    const QString caseFile = findCaseFileInFolder(folder.path());
    if (caseFile.isEmpty()) continue;
    // The volume file is written once, the geometry file at every save.
    const QFileInfo saved =
        folder.entryInfoList({"*-geo.oxa"}, QDir::Files, QDir::Time).value(0, QFileInfo(caseFile));
    cases.push_back({id, patientOfLabel(readJson(folder.filePath(kLabelFile))), caseFile,
                     saved.lastModified()});
  }
  std::ranges::stable_sort(cases, std::greater(), &LocalCase::lastSave);
  return cases;
}

QString LocalAccount::shareWithPartner(const QString& caseId) const {
  const LocalPartner other = partner();
  if (!isPlainId(caseId) || !isId(other.userId) || other.userId == userId()) return {};
  const QDir source(caseFolder(caseId));
  const QDir copy(getCasesFolder() + "/" + other.userId + "/" + caseId);
  if (const QString file = findCaseFileInFolder(copy.path()); !file.isEmpty()) return file;
  if (findCaseFileInFolder(source.path()).isEmpty() || !copy.mkpath(".")) return {};
  // Whatever the user's program writes meanwhile is not the partner's: a lock stays behind.
  for (const QFileInfo& file : source.entryInfoList(QDir::Files | QDir::Hidden)) {
    if (file.fileName().startsWith(".open.lock")) continue;
    if (!QFile::copy(file.filePath(), copy.filePath(file.fileName()))) {
      QDir(copy).removeRecursively();
      return {};
    }
  }
  // The copy stays the user's case: the partner's shell names the user as its owner.
  ShellJson label = readJson(copy.filePath(kLabelFile));
  if (!label.is_object()) label = ShellJson::object();
  label[kOwner] = caseOwner(caseId).toStdString();
  if (!writeJson(copy.filePath(kLabelFile), label)) {
    QDir(copy).removeRecursively();
    return {};
  }
  return findCaseFileInFolder(copy.path());
}

bool LocalAccount::passSaveToPartner(const QString& caseId, const QDateTime& since) const {
  const LocalPartner other = partner();
  if (!isPlainId(caseId) || !isId(other.userId) || other.userId == userId() ||
      caseOwner(caseId) != userId())
    return false;
  const QDir source(caseFolder(caseId));
  const QDir copy(getCasesFolder() + "/" + other.userId + "/" + caseId);
  if (findCaseFileInFolder(copy.path()).isEmpty()) return false;
  // The case's files alone: not the lock, the label, the records of each user, nor autosaves.
  for (const QFileInfo& file : source.entryInfoList({"*.oxa"}, QDir::Files)) {
    if (file.lastModified() < since) continue;
    if (!copyFile(file.filePath(), copy.filePath(file.fileName()))) return false;
  }
  return true;
}

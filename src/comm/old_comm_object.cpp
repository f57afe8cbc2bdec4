/*
 * Turns the program's calls into JSON commands for the shell, sends them through one CCommObject
 * and reads values out of the answers. Lookups that wait for an answer go through `query`, which
 * tests the connection first; those for a single text share sendSimpleQuery on top of it. Results
 * go into reference arguments beside the returned bool, and some methods fill those arguments even
 * when they return false. The pipe is the class's only state, so user and case ids come from the
 * caller or, at the time of the call, from the shell client.
 */
#include "comm/old_comm_object.h"

#include <QDir>
#include <QFileInfo>

#include "comm/comm_object.h"
#include "comm/shell_client.h"
#include "comm/shell_settings.h"
#include "kernel/base/stopwatch.h"
#include "support/files/files.h"
#include "support/files/platform.h"
#include "support/prompts/user_prompts.h"

namespace {

// Handed to saveVolumeViewImage by both createCase and saveCase.
constexpr int kScreenshotSide = 400;
constexpr int kBigScreenshotWidth = 700;

// An empty text leaves the object as it was, so the receiver sees no member at all instead of an
// empty one.
void addUnlessEmpty(ShellJson& object, const char* key, const QString& text) {
  if (!text.isEmpty()) object[key] = text;
}

// With userID "7" and no other id the message is {"parameters":{"userID":"7"}}.
ShellJson identifiers(const QString& userID, const QString& caseID = {},
                      const QString& caseUserID = {}) {
  // Starts as an object and not as null, so "parameters" is still {} when all three ids are empty.
  ShellJson parameters = ShellJson::object();
  addUnlessEmpty(parameters, "caseID", caseID);
  addUnlessEmpty(parameters, "userID", userID);
  addUnlessEmpty(parameters, "caseUserID", caseUserID);
  return {{"parameters", parameters}};
}

/// Without a shell a query fails in silence: its caller goes on with defaults.
ShellReply query(CCommObject& pipe, const char* command, const ShellJson& members) {
  return pipe.ensureConnected() ? pipe.executeJSON(command, members) : ShellReply();
}

// For members that carry the words "true" and "false" as text, not as JSON booleans.
const char* flagText(bool flag) { return flag ? "true" : "false"; }

// Each call asks for a name anew, so a path that is needed again must be kept in a variable.
QString newPictureName() { return makeTemporaryFileName(getTempFolder() + "/XXXXXXXXXXXX.png"); }

// Lists the files in a fixed order: volume, geometry, side files, then the two optional plans.
// Entries carry bare file names; the folder is sent once, by saveCase, and is the volume file's,
// so the message cannot express that another file lies elsewhere.
ShellJson fileList(const CaseUpload& upload) {
  const auto entry = [](const QString& path, const char* type) {
    return ShellJson{{"path", QFileInfo(path).fileName()}, {"type", type}};
  };
  const auto caseFileEntry = [&](const QString& path, const char* type, qint64 size,
                                 const QString& md5 = {}) {
    ShellJson file = entry(path, type);
    addUnlessEmpty(file, "localGeoMD5", md5);
    // Sent as decimal text: 1024 bytes become "1024".
    file["file_size"] = std::to_string(size);
    file["file_name"] = QFileInfo(path).fileName();
    return file;
  };

  ShellJson files = ShellJson::array();
  // The one entry with a measured size. QFileInfo reports 0 for a file that does not exist.
  files.push_back(
      caseFileEntry(upload.volumeFile, "oxa volume file", QFileInfo(upload.volumeFile).size()));
  // Geometry and side files are listed with size "0"; the MD5 goes with the geometry alone, and
  // only when there is one.
  files.push_back(caseFileEntry(upload.geometryFile, "oxa geom file", 0, upload.geometryMd5));
  for (const QString& name : upload.sideFiles)
    files.push_back(caseFileEntry(name, "oxa sgeom file", 0));
  // Plan entries have just "path" and "type", without the size and name members of the case files.
  if (!upload.x1PlanFile.isEmpty()) files.push_back(entry(upload.x1PlanFile, "X1"));
  if (!upload.surgicalPlanFile.isEmpty()) files.push_back(entry(upload.surgicalPlanFile, "SD"));
  return files;
}

}  // namespace

namespace zarn {

// Takes sole ownership of the connection. It must not be null, since the methods use m_pipe
// without testing it.
OldCommObject::OldCommObject(std::unique_ptr<CCommObject> connection)
    : m_pipe(std::move(connection)) {}

// Defaulted here, where comm_object.h makes CCommObject complete; unique_ptr needs the complete
// type to delete it.
OldCommObject::~OldCommObject() = default;

bool OldCommObject::ensureConnected() { return m_pipe->ensureConnected(); }
bool OldCommObject::isShellConnected() const { return m_pipe->isShellConnected(); }
bool OldCommObject::isSessionActive() const { return m_pipe->isSessionActive(); }
void OldCommObject::clearSessionID() { m_pipe->clearSessionID(); }
QString OldCommObject::remoteSessionId() const { return m_pipe->remoteSession().sessionId; }
QString OldCommObject::remotePartnerId() const { return m_pipe->remoteSession().partnerId; }
void OldCommObject::queueRemoteMessage(const std::string& text, bool throttle) {
  m_pipe->remoteChannel().queueRemoteMessage(text, throttle);
}
bool OldCommObject::startRemoteSession(const QString& userID, const QString& caseID,
                                       const QString& partnerID) {
  return m_pipe->startRemoteSession(userID, caseID, partnerID);
}
bool OldCommObject::endSession() { return m_pipe->endSession(); }

// Tests isShellConnected, not ensureConnected as the queries do, and gives up before the client is
// asked for its ids.
bool OldCommObject::sendCaseComments(const QString& message) {
  if (!m_pipe->isShellConnected()) return false;
  const IShellClient& client = m_pipe->client();
  const ShellJson members = {
      {"parameters",
       {{"userID", client.getUserId()}, {"caseID", client.getCaseId()}, {"message", message}}}};
  return m_pipe->executeJSON("sendCaseComments", members).succeeded;
}

// The message is composed before the connection is tested; without a shell the && keeps it from
// being sent.
bool OldCommObject::sendEmailNotification(const QString& caseInfo, const QString& message,
                                          const QStringList& recipients) {
  const IShellClient& client = m_pipe->client();
  // Created as an array so that an empty recipient list is sent as [] and not as null. Two
  // recipients "a" and "b" give [{"recipientUID":"a"},{"recipientUID":"b"}].
  ShellJson to = ShellJson::array();
  for (const QString& uid : recipients) to.push_back({{"recipientUID", uid}});
  const ShellJson members = {{"parameters",
                              {{"userID", client.getUserId()},
                               {"caseID", client.getCaseId()},
                               {"message", message},
                               {"caseInfo", caseInfo},
                               {"recipients", to}}}};
  return m_pipe->ensureConnected() &&
         m_pipe->executeJSON("sendEmailNotification", members).succeeded;
}

void OldCommObject::writeLogLine(const QString& line) { m_pipe->log().addLine(line.toStdString()); }

bool OldCommObject::applyConnectionSettings(const QString& sessionID, const QString& userID,
                                            const QString& partnerID, bool force) {
  return m_pipe->applyConnectionSettings(sessionID, userID, partnerID, force);
}

// The case is created for the shell client's current user. The shell's answer supplies the new
// case's id and file path.
bool OldCommObject::createCase(const CaseCreation& creation, QString& caseID, QString& filePath) {
  IShellClient& client = m_pipe->client();
  ShellJson parameters = {{"userID", client.getUserId()},
                          {"patientName", creation.patientName},
                          {"jawType", creation.jawType}};
  if (!creation.screenshotPath.isEmpty() ||
      client.saveVolumeViewImage(newPictureName(), kScreenshotSide)) {
    parameters["screenshot"] = true;
  }
  parameters["ownerDescription"] = creation.ownerDescription;
  parameters["alias"] = creation.alias;
  parameters["comment"] = creation.comment;
  parameters["birthDate"] = creation.birthDate;
  parameters["saveServer"] = flagText(creation.saveServer);
  parameters["shareServiceCenter"] = flagText(creation.shareServiceCenter);
  // These three are left out when empty, whereas alias, comment and birth date above are sent even
  // as empty texts.
  addUnlessEmpty(parameters, "woxCode", creation.woxCode);
  addUnlessEmpty(parameters, "customCode", creation.customCode);
  addUnlessEmpty(parameters, "patientID", creation.patientID);

  m_pipe->ensureConnected();
  const ShellReply reply = m_pipe->executeJSON("createCase", {{"parameters", parameters}});
  // filePath is read only after caseID was found, so a false return can leave caseID already set.
  // Callers should use neither unless the result is true.
  return reply.succeeded && readAnswerValue(reply.answer, "caseID", caseID) &&
         readAnswerValue(reply.answer, "filePath", filePath);
}

// Sends the list of files and their folder, not the contents. User and case come from `upload`,
// unlike in createCase, which asks the client for the user.
bool OldCommObject::saveCase(const CaseUpload& upload) {
  // Needs a name to live until the method returns; an unnamed object would be destroyed at the end
  // of this statement.
  const StopUhr watch(true, "SaveCase");
  // For a volume file "/cases/5/a.oxa" the "path" member is "/cases/5/", and the file list names
  // "a.oxa".
  ShellJson parameters = {{"filelist", fileList(upload)},
                          {"path", QString(QFileInfo(upload.volumeFile).absolutePath() + "/")},
                          {"caseID", upload.caseID},
                          {"userID", upload.userID},
                          {"OverwriteServerVersion", flagText(upload.overwriteServerVersion)}};
  // Each picture gets its own file and is mentioned only if it could be saved, so a failed picture
  // does not stop the case from being saved.
  if (upload.screenshots) {
    IShellClient& client = m_pipe->client();
    if (const QString path = newPictureName(); client.saveVolumeViewImage(path, kScreenshotSide)) {
      parameters["screenshot"] = path;
    }
    if (const QString path = newPictureName();
        client.saveMainWindowImage(path, kBigScreenshotWidth)) {
      parameters["bigScreenshot"] = path;
    }
  }

  const ShellReply reply = m_pipe->executeJSON("saveCase", {{"parameters", parameters}});
  // A timeout is shown to the user in addition to the return value; other failures are reported
  // through the return value alone.
  if (reply.outcome == ShellReply::TimedOut) {
    m_pipe->prompts().infoSlot("Timeout in saveCase! (>300sec)", "CommObject", true);
  }
  return reply.succeeded;
}

// With `wait` the result tells whether the shell's reply reported success. Without it the result
// is that of sendJSON, and no reply is there to be judged.
bool OldCommObject::sendCaseCommand(const QString& command, bool wait) {
  const IShellClient& client = m_pipe->client();
  const ShellJson members = {
      {"parameters", {{"userID", client.getUserId()}, {"caseID", client.getCaseId()}}}};
  return wait ? m_pipe->executeJSON(command, members).succeeded
              : m_pipe->sendJSON(command, members);
}

// Common path of the lookups that fetch one text. For getUserName it sends "userID" alone and
// reads the member "name". True needs both a successful reply and a readable `answerKey`.
bool OldCommObject::sendSimpleQuery(const QString& userID, const QString& caseID,
                                    const QString& caseUserID, const char* command,
                                    const char* answerKey, QString& result) {
  const ShellReply reply = query(*m_pipe, command, identifiers(userID, caseID, caseUserID));
  return reply.succeeded && readAnswerValue(reply.answer, answerKey, result);
}

bool OldCommObject::getCaseAlias(const QString& userID, const QString& caseID,
                                 const QString& caseUserID, QString& alias) {
  return sendSimpleQuery(userID, caseID, caseUserID, "getCaseAlias", "alias", alias);
}

// JSON keys are case-sensitive, so "IsOnline" must keep its capital. The state is handed on as
// text for the caller to interpret.
bool OldCommObject::getIsOnline(const QString& userID, const QString& caseID,
                                const QString& caseUserID, QString& isOnline) {
  return sendSimpleQuery(userID, caseID, caseUserID, "getIsOnline", "IsOnline", isOnline);
}

bool OldCommObject::getServiceCenters(const QString& userID, const QString& caseID,
                                      const QString& caseUserID, QString& serviceCenters) {
  return sendSimpleQuery(userID, caseID, caseUserID, "getServiceCenters", "ServiceCenters",
                         serviceCenters);
}

bool OldCommObject::getCasePermissions(const QString& userID, const QString& caseID,
                                       const QString& caseUserID, QString& perms) {
  return sendSimpleQuery(userID, caseID, caseUserID, "getCasePermissions", "perms", perms);
}

bool OldCommObject::getCaseOwnerDescription(const QString& userID, const QString& caseID,
                                            const QString& caseUserID, QString& owner) {
  return sendSimpleQuery(userID, caseID, caseUserID, "getCaseOwnerDescription", "owner", owner);
}

// The two "unused" texts are not empty, so `identifiers` does not drop them and the message
// carries all three ids.
bool OldCommObject::getCaseIsInTransfer(const QString& caseID, QString& transfer) {
  return sendSimpleQuery("unused", caseID, "unused", "getCaseIsInTransfer", "transfer", transfer);
}

bool OldCommObject::getUserName(const QString& userID, QString& name) {
  return sendSimpleQuery(userID, {}, {}, "getUserName", "name", name);
}

// Runs a query with dummy ids merely to exercise the connection, throws the answer away and
// returns what isShellOffline says afterwards. True therefore means offline, the reverse of the
// other methods' sense.
bool OldCommObject::getCaseOwnerDescriptionOf() {
  QString ignored;
  getCaseOwnerDescription("0", "0", "0", ignored);
  return m_pipe->isShellOffline();
}

// Both values are read before success is looked at, so check the result before using them. The
// query goes out without a "parameters" object.
bool OldCommObject::getCredentials(QString& user, QString& password) {
  const ShellReply reply = query(*m_pipe, "getCredentials", {});
  readAnswerValue(reply.answer, "user", user);
  readAnswerValue(reply.answer, "pass", password);
  return reply.succeeded;
}

// Fills `info` member by member, whatever the outcome of the query; only the return value tells
// whether it succeeded.
bool OldCommObject::getCaseInfo(const QString& userID, const QString& caseID, ShellCaseInfo& info) {
  const ShellReply reply = query(*m_pipe, "getCaseInfo", identifiers(userID, caseID));
  readAnswerValue(reply.answer, "alias", info.alias);
  readAnswerValue(reply.answer, "birthday", info.birthday);
  readAnswerValue(reply.answer, "patient_name", info.patientName);
  readAnswerValue(reply.answer, "patientID", info.patientID);
  readAnswerValue(reply.answer, "DoctorsName", info.doctor);
  readAnswerValue(reply.answer, "Label", info.label);
  readAnswerValue(reply.answer, "Comment", info.comment);
  const ShellJson* onServer = findAnswerValue(reply.answer, "is_onserver");
  // The flag may come as text or as number: "1" and 1 give true, "0" and 0 give false. Any other
  // type, or no member, leaves caseOnServer as the caller set it.
  if (onServer && (onServer->is_string() || onServer->is_number_integer())) {
    info.caseOnServer = *onServer == "1" || *onServer == 1;
  }
  return reply.succeeded;
}

// Uses the same command as getCaseInfo but hands on the "info" member's texts under their own
// keys, without a fixed set of fields.
bool OldCommObject::getCaseInfoText(const QString& userID, const QString& caseID,
                                    std::map<QString, QString>& info) {
  const ShellReply reply = query(*m_pipe, "getCaseInfo", identifiers(userID, caseID));
  const ShellJson* members = findAnswerValue(reply.answer, "info");
  if (!reply.succeeded || !members) return false;
  // Numbers, booleans and nested values are skipped. The map is not cleared first, so entries
  // under other keys survive.
  for (const auto& [key, member] : members->items()) {
    if (member.is_string()) info[QString::fromStdString(key)] = QString::fromStdString(member);
  }
  return true;
}

bool OldCommObject::getListOfOnlineSharePartners(const QString& userID, const QString& caseID,
                                                 std::vector<SharePartner>& partners,
                                                 bool includeAll) {
  // Tested before the list is cleared: without a shell the caller keeps its former partners, while
  // a query that fails later leaves the list empty.
  if (!ensureConnected()) return false;
  const StopUhr watch(true, "getListOfOnlineSharePartners");
  partners.clear();
  const ShellReply reply =
      query(*m_pipe, "getListOfOnlineSharePartners", identifiers(userID, caseID));
  const ShellJson* list = findAnswerValue(reply.answer, "partnerList");
  if (!reply.succeeded || !list) return false;
  // A "partnerList" of another type, such as null, counts as a successful answer without partners.
  if (!list->is_array()) return true;
  for (const ShellJson& entry : *list) {
    const SharePartner partner{answerText(entry, "uid"), answerText(entry, "perms"),
                               answerText(entry, "isOnline"), answerText(entry, "name")};
    // Drops entries without a usable id, even with includeAll; a missing id can also arrive as the
    // word "null".
    if (partner.uid.isEmpty() || partner.uid == "null" || partner.uid == "Null") continue;
    // Without includeAll a partner needs "can" somewhere in its permissions; an empty permission
    // text is not enough.
    if (includeAll || partner.perms.contains("can")) partners.push_back(partner);
  }
  return true;
}

// `hasNewer` is written only when the method returns true.
bool OldCommObject::getHasNewerSafeForCase(const QString& userID, const QString& caseID,
                                           bool& hasNewer, CSaveInfo& save) {
  if (!ensureConnected()) return false;
  const StopUhr watch(true, "hasNewerSafeForCase");
  const ShellReply reply = query(*m_pipe, "getHasNewerSafeForCase", identifiers(userID, caseID));
  const ShellJson* newer = findAnswerValue(reply.answer, "has_newer");
  // The flag must be a real JSON boolean; the text "true" counts as a failed query.
  if (!reply.succeeded || !newer || !newer->is_boolean()) return false;
  hasNewer = newer->get<bool>();
  const ShellJson* info = findAnswerValue(reply.answer, "save_info");
  // `save` changes only when there is a newer version and the answer describes it; otherwise it
  // keeps the caller's values.
  if (hasNewer && info && info->is_object())
    save = {answerText(*info, "owner"), answerText(*info, "save_date")};
  return true;
}

// Returns whether the question was sent. The answer is not available from this call.
bool OldCommObject::getHasNewerSafeForCaseAsync(const QString& userID, const QString& caseID) {
  if (!ensureConnected()) return false;
  const StopUhr watch(true, "hasNewerSafeForCaseAsync");
  return m_pipe->sendJSON("getHasNewerSafeForCaseAsync", identifiers(userID, caseID));
}

bool OldCommObject::getLastError(const QString& userID, QString& errorJson) {
  const ShellReply reply = query(*m_pipe, "getLastError", identifiers(userID));
  const QString status = answerText(reply.answer, "status");
  const ShellJson* error = findAnswerValue(reply.answer, "ErrorInfo");
  // Judges by the "status" text instead of reply.succeeded: "ZERO" and "OK" are accepted, and
  // "ErrorInfo" must be present as well.
  if ((status != "ZERO" && status != "OK") || !error) return false;
  // The error is handed on as JSON text, indented by four spaces per level.
  errorJson = QString::fromStdString(error->dump(4));
  return true;
}

// The command is "getSettings", unlike the method's name. `settings` stays untouched unless the
// reply succeeded.
bool OldCommObject::getCaseSettings(const QString& userID, ShellSettings& settings) {
  if (!ensureConnected()) return false;
  const StopUhr watch(true, "getCaseSettings");
  const ShellReply reply = query(*m_pipe, "getSettings", identifiers(userID));
  if (reply.succeeded) settings.read(reply.answer);
  return reply.succeeded;
}

// Company and series lie at the top level of the message, not inside "parameters".
bool OldCommObject::setPredefinedImplant(const std::string& company, const std::string& series) {
  // Replaces each ampersand, so "A&B" is sent as "A%26B"; other characters pass unchanged.
  const auto escaped = [](const std::string& text) -> QString {
    return QString::fromStdString(text).replace("&", "%26");
  };
  return m_pipe
      ->executeJSON("predefined_implants",
                    {{"company", escaped(company)}, {"series", escaped(series)}})
      .succeeded;
}

}  // namespace zarn

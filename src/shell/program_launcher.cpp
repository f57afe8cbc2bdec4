#include "shell/program_launcher.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>

#include "comm/web_host.h"
#include "shell/local_account.h"
#include "shell/remote_sessions.h"
#include "shell/shell_server.h"
#include "support/files/case_folders.h"
#include "support/prompts/user_prompts.h"

struct ProgramLauncher::Run {
  explicit Run(LocalAccount& account) : account(account), server(account) {}

  LocalAccount& account;
  ShellServer server;
  QProcess process;
  /// Empty until a new case is first saved.
  QString caseId;
  std::unique_ptr<QLockFile> caseLock;
  bool reopen = false;
};

ProgramLauncher::ProgramLauncher(QString program, LocalAccount& account, UserPrompts& prompts)
    : m_program(std::move(program)),
      m_account(account),
      m_partnerAccount(std::make_unique<LocalAccount>(LocalAccount::Role::Partner)),
      m_prompts(prompts) {}

ProgramLauncher::~ProgramLauncher() = default;

void ProgramLauncher::setRemoteSessions(RemoteSessionBroker& broker) {
  m_broker = &broker;
  broker.onSessionEnded([this](const QString& caseId, const QDateTime& started) {
    if (m_account.caseOwner(caseId) == m_account.userId() &&
        !m_account.passSaveToPartner(caseId, started)) {
      m_prompts.warn(tr("The copy of case %1 of %2 could not take what was saved in the session.")
                         .arg(caseId, m_account.partner().name),
                     "Tarvelune");
    }
  });
}

bool ProgramLauncher::startNewCase(const QString& dicomFolder, const QString& mode, int jaw) {
  const QFileInfo folder(dicomFolder);
  if (!folder.isDir()) {
    m_prompts.warn(tr("%1 is not a folder.").arg(dicomFolder), tr("New case"));
    return false;
  }
  QStringList arguments{"-dicomDir=" + folder.absoluteFilePath()};
  if (!mode.isEmpty()) arguments << "-mode=" + mode;
  if (mode == "wendelholm") {
    arguments << QString("-importWendelholmJawType=") + (jaw == 0 ? "UpperJaw" : "LowerJaw");
  }
  return start(std::make_unique<Run>(m_account), arguments);
}

bool ProgramLauncher::openCase(const QString& caseId) {
  return openCaseOf(m_account, caseId, findCaseFileInFolder(m_account.caseFolder(caseId)));
}

bool ProgramLauncher::openCaseAsPartner(const QString& caseId) {
  QString error;
  if (!m_partnerAccount->load(error)) {
    m_prompts.warn(error, tr("Open case"));
    return false;
  }
  return openCaseOf(*m_partnerAccount, caseId, m_account.shareWithPartner(caseId));
}

bool ProgramLauncher::openCaseOf(LocalAccount& account, const QString& caseId,
                                 const QString& caseFile) {
  if (caseFile.isEmpty()) {
    m_prompts.warn(tr("The files of case %1 are missing.").arg(caseId), tr("Open case"));
    return false;
  }
  auto run = std::make_unique<Run>(account);
  if (!claimCase(*run, caseId)) {
    m_prompts.warn(tr("Case %1 is open already.").arg(caseId), tr("Open case"));
    return false;
  }
  return start(std::move(run), {caseFile});
}

bool ProgramLauncher::claimCase(Run& run, const QString& caseId) const {
  run.caseId = caseId;
  run.caseLock = std::make_unique<QLockFile>(run.account.caseFolder(caseId) + "/.open.lock");
  run.caseLock->setStaleLockTime(0);
  // A folder that takes no lock takes no save either, and may still be looked at.
  return run.caseLock->tryLock() || run.caseLock->error() != QLockFile::LockFailedError;
}

bool ProgramLauncher::start(std::unique_ptr<Run> owned, const QStringList& arguments) {
  Run* run = owned.get();
  QString error;
  if (run->account.load(error) && run->server.listen(error)) {
    if (m_broker) run->server.joinRemoteSessions(*m_broker);
    run->process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!m_webHost.isEmpty()) {
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(kWebHostVariable, m_webHost);
      run->process.setProcessEnvironment(environment);
    }
    run->process.start(m_program, QStringList{"-p=" + run->server.pipeName()} + arguments);
    if (!run->process.waitForStarted()) error = m_program + ": " + run->process.errorString();
  }
  if (!error.isEmpty()) {
    m_prompts.warn(tr("The planning program cannot be started.") + "\n\n" + error, "Tarvelune");
    return false;
  }

  connect(&run->server, &ShellServer::caseCreated, this,
          [this, run](const QString& id) { claimCase(*run, id); });
  connect(&run->server, &ShellServer::reopenRequested, this, [run] { run->reopen = true; });
  // Queued, since it destroys the process object that sends the signal.
  connect(
      &run->process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
      [this, run] { finish(run); }, Qt::QueuedConnection);
  m_runs.push_back(std::move(owned));
  return true;
}

void ProgramLauncher::finish(Run* run) {
  // The program's last words may arrive after the news of its end.
  run->server.readPending();
  const QString caseToReopen = run->reopen ? run->caseId : QString();
  const bool asPartner = &run->account == m_partnerAccount.get();
  const bool crashed = run->process.exitStatus() == QProcess::CrashExit;
  m_runs.remove_if([run](const auto& other) { return other.get() == run; });

  if (crashed) {
    m_prompts.warn(
        tr("The planning program ended unexpectedly. If it made an automatic copy of your work, "
           "it offers that copy when you open the case again."),
        "Tarvelune");
  }
  if (!caseToReopen.isEmpty()) asPartner ? openCaseAsPartner(caseToReopen) : openCase(caseToReopen);
  emit programEnded();
}

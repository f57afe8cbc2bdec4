/*
 * Runs a web order from the login to the closing of its window. `finishCreation` shows a waiting
 * page and posts the form; `showReply` turns the answer into the page, and `NAMfini` then reports
 * certain errors and releases the reply. Once a page that holds the channel has loaded,
 * `addJavascriptObject` gives it "POWindow". Its close call comes back through `WindowWrapper` to
 * `closeFromPage`, and `closeEvent` then fetches the page's HTML, from which `requestOrderPdfMail`
 * finishes the order.
 */
#include "dialogs/web/create_po_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <utility>

#include "support/files/resources.h"
#include "support/prompts/user_prompts.h"

/// Hands the web channel only to pages of the web host, and to the pages that the dialog sets from
/// the host's answers: "POWindow" saves and shares the case.
class ServicePage : public QWebEnginePage {
 public:
  ServicePage(QString webHost, QWebChannel& channel, QObject* parent)
      : QWebEnginePage(parent), m_webHost(std::move(webHost)), m_channel(channel) {}

  /// The next page set from text is an answer of the web host.
  void expectHostsText() { m_hostsText = true; }
  // Reads the channel that `acceptNavigationRequest` last set, so it is false until a main-frame
  // navigation has been granted one.
  bool isTrusted() const { return webChannel() != nullptr; }

 protected:
  // Each navigation of the main frame decides anew about the channel; frames inside the page leave
  // it as it is. Text given to `setHtml` arrives as a "data" address, which names no host, hence
  // the flag. The first such navigation uses the flag up, so a later "data" page does not inherit
  // it. No navigation is blocked here.
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (isMainFrame) {
      const bool hostsText = url.scheme() == "data" && std::exchange(m_hostsText, false);
      setWebChannel(hostsText || isOnWebHost(url, m_webHost) ? &m_channel : nullptr);
    }
    return true;
  }

 private:
  QString m_webHost;
  QWebChannel& m_channel;
  bool m_hostsText = false;
};

void WindowWrapper::close() {
  // Calling an empty `std::function` would throw.
  if (m_close) m_close();
}

void WindowWrapper::minimize() {
  if (m_window) m_window->setWindowState(Qt::WindowMinimized);
}

DlgCreatePO::DlgCreatePO(const WebServiceContext& context, IPurchaseOrderHost& host,
                         QWidget* parent)
    : QDialog(parent), m_context(context), m_host(host) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  m_manager = new QNetworkAccessManager(this);
  setObjectName("DlgCreatePO");
  setWindowTitle(tr("Create Purchase Order"));
  m_channel = new QWebChannel(this);
  m_view = addWebView(*this);
  m_page = new ServicePage(context.webHost, *m_channel, m_view);
  m_view->setPage(m_page);
  m_view->setUrl(QUrl("about:blank"));
  // Kept apart because `handleProgress` adds to the title and needs the plain one to start from.
  m_title = windowTitle();
  connect(m_view, &QWebEngineView::loadProgress, this, &DlgCreatePO::handleProgress);
  resize(924, 622);

  // Every answer becomes the page first; its error is looked at afterwards.
  connect(m_manager, &QNetworkAccessManager::finished, this, &DlgCreatePO::showReply);
  m_wrapper = new WindowWrapper(this, [this] { closeFromPage(); });
  // Slots run in the order of their connection, so this one stays behind `showReply`, which still
  // has to read the reply.
  connect(m_manager, &QNetworkAccessManager::finished, this, &DlgCreatePO::NAMfini);
  connect(m_manager, &QNetworkAccessManager::sslErrors, this, &DlgCreatePO::sslErrorHandler);
  connect(m_view, &QWebEngineView::loadFinished, this, &DlgCreatePO::addJavascriptObject);
}

DlgCreatePO::~DlgCreatePO() {
  // The page must go before the channel it was given.
  delete m_view;
}

void DlgCreatePO::finishCreation() {
  m_view->setHtml(readResourceText("POWaitServer"), QUrl("about:blank"));
  // Registered before the form is posted, so the object is there when the answer's script opens
  // the channel.
  m_channel->registerObject("POWindow", m_wrapper);

  OrderLogin login;
  if (const auto fromShell = askShellForLogin(m_context.shell, {})) {
    login = *fromShell;
  } else {
    m_context.prompts.infoSlot(QCoreApplication::translate("PO-Tool", "getCredentials failed"));
  }
  postOrderForm(purchaseOrderLogin(login));
}

bool DlgCreatePO::postOrderForm(const OrderLogin& login) {
  const QUrl target = webHostUrl(m_context.webHost, "/orders/create-po-from-planing");
  const FormFields form = purchaseOrderForm(login, m_host.orderPlanning());
  // Taken after the form has been put together, so the time in the title covers the request and
  // not the collecting of the planning.
  m_requestTime = QDateTime::currentDateTime();
  if (!postLoginForm(*m_manager, target, form, m_context.prompts)) {
    // Takes the place of the waiting page, which would otherwise stay until a reply came.
    m_view->setHtml(
        "<p>" + tr("The order cannot be sent from here. Close this window.").toHtmlEscaped() +
            "</p>",
        QUrl("about:blank"));
  }
  return true;
}

// Runs after every load, the blank and waiting pages included, so pages without the channel are
// left out first. `qt.webChannelTransport` exists only where a channel is set. The callback runs
// once the channel has connected, so `window.POWindow` appears a little after the load.
void DlgCreatePO::addJavascriptObject() {
  if (!m_page->isTrusted()) return;
  QFile script(":/qtwebchannel/qwebchannel.js");
  if (!script.open(QIODevice::ReadOnly)) return;
  m_page->runJavaScript(QString::fromUtf8(script.readAll()) +
                        "var webChannel = new QWebChannel(qt.webChannelTransport, "
                        "function(channel){ window.POWindow = channel.objects.POWindow; });");
}

void DlgCreatePO::showReply(QNetworkReply* reply) {
  const QString page = replyPage(*reply);
  // Must come before `setHtml`, whose navigation uses the mark. The host's address as base lets
  // relative links in the answer lead back to it.
  m_page->expectHostsText();
  m_view->setHtml(page, webHostUrl(m_context.webHost, {}));
}

void DlgCreatePO::NAMfini(QNetworkReply* reply) {
  reply->deleteLater();
  if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
    const bool encrypted = reply->attribute(QNetworkRequest::ConnectionEncryptedAttribute).toBool();
    m_context.prompts.infoSlot(QString("SslHandshakeFailedError:") +
                               (encrypted ? "true" : "false"));
  } else if (reply->error() == QNetworkReply::ContentNotFoundError) {
    m_context.prompts.infoSlot(
        "ContentNotFoundError:" + reply->request().url().toString() + ":" +
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toString() + " " +
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
  }
}

// As nothing calls `ignoreSslErrors`, Qt breaks off the connection and the reply finishes with the
// handshake error that `NAMfini` reports.
void DlgCreatePO::sslErrorHandler(QNetworkReply*, const QList<QSslError>&) {
  // The errors stay in force: a login never goes to a host whose certificate fails.
}

void DlgCreatePO::handleProgress(int percent) {
  if (percent >= 100) {
    setWindowTitle(m_title);
    return;
  }
  // Before the first post the time is invalid and counts as 0. A title reads, for example, "Create
  // Purchase Order (40%, used 1250 msecs)".
  const qint64 used =
      m_requestTime.isValid() ? m_requestTime.msecsTo(QDateTime::currentDateTime()) : 0;
  setWindowTitle(m_title + QStringLiteral(" (%1%, used %2 msecs)").arg(percent).arg(used));
}

void DlgCreatePO::closeFromPage() {
  // `close` runs `closeEvent` before it returns, so the flag covers just this one closing.
  m_pageCloses = true;
  close();
  m_pageCloses = false;
}

void DlgCreatePO::closeEvent(QCloseEvent* event) {
  // Whatever else closes it, the title bar, Escape or the program, would lose the entries.
  if (!m_pageCloses) {
    const auto answer = m_context.prompts.show(
        {.text = tr("If you cancel the order process, you will lose your entries in the form "
                    "fields. Would you like to cancel now?"),
         .title = tr("Cancel Order Process"),
         .icon = QMessageBox::Question,
         .buttons = QMessageBox::Yes | QMessageBox::No,
         .parent = this});
    if (answer.button == QMessageBox::Yes) {
      event->accept();
    } else {
      event->ignore();
    }
  } else {
    event->accept();
    // The HTML is delivered later, through the callback, when the dialog may already be deleted;
    // the `QPointer` is null then and the call is left out.
    m_page->toHtml([dialog = QPointer<DlgCreatePO>(this)](const QString& html) {
      if (dialog) dialog->requestOrderPdfMail(html, true);
    });
  }
  // Told after a refusal too, with false. It does not wait for the HTML or for the steps that
  // follow it.
  m_host.orderWindowClosed(event->isAccepted());
}

void DlgCreatePO::requestOrderPdfMail(const QString& html, bool share) {
  // An order already in progress is not saved and shared again, but the steps below still run for
  // it.
  if (!html.contains("status=alreadyInProgress") && share) m_host.saveAndShareCase();

  // A page without an order number gets no mail, and the export is marked all the same.
  if (const QString orderId = orderIdOfPage(html); !orderId.isEmpty()) {
    if (const auto login = askShellForLogin(m_context.shell)) {
      postLoginForm(*m_manager, webHostUrl(m_context.webHost, "/orders/create-order-pdf-email"),
                    orderPdfMailForm(*login, m_context.caseId, orderId), m_context.prompts);
    } else {
      m_context.prompts.infoSlot("shell did not return credentials");
    }
  }

  if (!m_host.markPoExport()) {
    m_context.prompts.show({.text = tr("Final export create PO failed!"),
                            .title = tr("Error exporting"),
                            .icon = QMessageBox::Critical,
                            .parent = this});
  }
}

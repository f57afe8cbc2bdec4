#pragma once

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <utility>

#include "dialogs/web/web_service.h"

class QNetworkAccessManager;
class QNetworkReply;
class QSslError;
class QWebChannel;
class QWebEngineView;
class ServicePage;

/// What the purchase order asks of the open case.
class IPurchaseOrderHost {
 public:
  virtual ~IPurchaseOrderHost() = default;

  /// The planning as the order form sends it.
  virtual PurchaseOrderPlanning orderPlanning() = 0;
  /// Saves the case where it has unsaved changes, and shares it with the service centre.
  virtual void saveAndShareCase() = 0;
  /// Records the order as the export of the version. False when that fails.
  virtual bool markPoExport() = 0;
  /// The dialog has closed, or refused to close; the window takes input again once it has.
  virtual void orderWindowClosed(bool closed) = 0;
};

/// The object "POWindow" through which the service's pages close or minimise the dialog.
class WindowWrapper : public QObject {
  Q_OBJECT

 public:
  /// `close` ends the window as the page asks for it.
  WindowWrapper(QWidget* window, std::function<void()> close)
      : QObject(window), m_window(window), m_close(std::move(close)) {}

 public slots:
  void close();
  void minimize();

 private:
  QWidget* m_window;
  std::function<void()> m_close;
};

/// Orders the production of the planning from the web service, whose pages it shows. It logs the
/// user in by posting the planning; when the pages close it, the case is saved and shared, the
/// order is mailed as PDF and the version marked as exported. Only pages of the web host reach
/// "POWindow".
class DlgCreatePO : public QDialog {
  Q_OBJECT

 public:
  DlgCreatePO(const WebServiceContext& context, IPurchaseOrderHost& host,
              QWidget* parent = nullptr);
  ~DlgCreatePO() override;

  /// Shows the waiting page and posts the order form.
  void finishCreation();

  QWebEngineView* webView() const { return m_view; }
  /// The page's own close, which finishes the order; any other close asks first.
  void closeFromPage();

 public slots:
  /// Escape closes as the title bar does.
  void reject() override { close(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool postOrderForm(const OrderLogin& login);
  void requestOrderPdfMail(const QString& html, bool share);
  void handleProgress(int percent);
  void showReply(QNetworkReply* reply);
  void NAMfini(QNetworkReply* reply);
  void sslErrorHandler(QNetworkReply* reply, const QList<QSslError>& errors);
  void addJavascriptObject();

  WebServiceContext m_context;
  IPurchaseOrderHost& m_host;
  QWebEngineView* m_view;
  ServicePage* m_page;
  QString m_title;
  WindowWrapper* m_wrapper;
  QDateTime m_requestTime;
  QWebChannel* m_channel;
  QNetworkAccessManager* m_manager;
  bool m_pageCloses = false;
};

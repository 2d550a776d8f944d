#include <QLabel>
#include <QLayout>
#include <QStatusBar>

#include "device/hid_link.h"
#include "engine/tform1_fgen.h"
#include "shell/connection_status.h"
#include "shell/status_notice.h"
#include "shell/tform1.h"

using namespace fgx01;

// The status bar under the panel: notices at the left, the connection state at the right, where
// it is always in view and never takes room from the menus.
void TForm1::buildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("statusBar"));
  bar->setSizeGripEnabled(false);
  statusNotice_ = new StatusNotice(bar);
  bar->addWidget(statusNotice_, 1);
  limitMark_ = new QLabel(QStringLiteral("LIMIT"), bar);
  limitMark_->setObjectName(QStringLiteral("limitMark"));
  limitMark_->setAccessibleName(QStringLiteral("Output limited"));
  limitMark_->setStyleSheet(QStringLiteral("QLabel { color: white; background: #b00000; }"));
  limitMark_->hide();
  bar->addPermanentWidget(limitMark_);
  connectionStatus_ = new QLabel(bar);
  connectionStatus_->setObjectName(QStringLiteral("connectionStatus"));
  // Without the size grip nothing keeps the text off the window's right edge.
  connectionStatus_->setContentsMargins(0, 0, 4, 0);
  bar->addPermanentWidget(connectionStatus_);
  link_.setListener([this] { showConnection(); });
  showConnection();
}

// The state's words are the label's accessible name (a label without a name of its own is named
// by its text, and a new text is sent to assistive technology as a name change), so a screen
// reader finds them in the tree and hears them change; the details are its description.
// The window's title comes from here too. The bus is listed only once the link has a generator
// to name, so never before the start-up probe.
void TForm1::showConnection() {
  const bool several = !link_.devicePath().empty() && link_.presentGenerators().size() > 1;
  const ConnectionStatus status = fgx01::connectionStatus(link_, several);
  setWindowTitle(several ? QStringLiteral("FGX01 - ") +
                               QString::fromStdString(linkedGeneratorName(link_))
                         : QStringLiteral("FGX01"));
  const QString text = QString::fromStdString(status.text);
  const QString detail = QString::fromStdString(status.detail);
  connectionStatus_->setText(text);
  connectionStatus_->setToolTip(detail);
  connectionStatus_->setAccessibleDescription(detail);
  // Laid out now, not at the next pass of the event loop, so the new text is never shown cut.
  statusBar()->layout()->activate();
}

void TForm1::showNotice(const QString& text) {
  statusNotice_->setNotice(text);
}

// A generator that appears ends the demonstration and is told at once what the panel shows.
void TForm1::generatorInterfaceAdded() {
  if (closed_ || engine_ == nullptr) return;
  const bool opened = link_.interfaceAdded();
  showConnection();
  if (!opened) return;
  engine_->state().demoMode = false;
  engine_->sendPanelState();
}

void TForm1::generatorInterfaceRemoved(const QByteArray& path) {
  if (closed_) return;
  link_.interfaceRemoved(path.toStdString());
  showConnection();
}

#include <QLabel>
#include <QMenuBar>

#include "device/hid_link.h"
#include "engine/tform1_fgen.h"
#include "shell/connection_status.h"
#include "shell/tform1.h"

using namespace fgx01;

void TForm1::buildConnectionStatus() {
  connectionStatus_ = new QLabel(menuBar());
  connectionStatus_->setObjectName(QStringLiteral("connectionStatus"));
  connectionStatus_->setContentsMargins(0, 0, 6, 0);
  connectionStatus_->setAccessibleName(QStringLiteral("Generator connection"));
  menuBar()->setCornerWidget(connectionStatus_, Qt::TopRightCorner);
  link_.setListener([this] { showConnection(); });
  showConnection();
}

void TForm1::showConnection() {
  const ConnectionStatus status = fgx01::connectionStatus(link_);
  connectionStatus_->setText(QString::fromStdString(status.text));
  connectionStatus_->setToolTip(QString::fromStdString(status.detail));
  connectionStatus_->setAccessibleDescription(QString::fromStdString(status.detail));
  // The menu bar sizes its corner widget only when it is set: set it again to fit the new text.
  connectionStatus_->adjustSize();
  menuBar()->setCornerWidget(connectionStatus_, Qt::TopRightCorner);
}

// A generator that appears ends the demonstration and is told at once what the panel shows.
void TForm1::generatorInterfaceAdded() {
  if (closed_ || engine_ == nullptr || !link_.interfaceAdded()) return;
  engine_->state().demoMode = false;
  engine_->sendPanelState();
}

void TForm1::generatorInterfaceRemoved(const QByteArray& path) {
  if (closed_) return;
  link_.interfaceRemoved(path.toStdString());
}

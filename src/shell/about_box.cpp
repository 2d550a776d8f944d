#include "shell/about_box.h"

#include <QDesktopServices>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <cmath>
#include <numbers>

#include "widgets/user_dialogs.h"
#include "widgets/window_placement.h"

using namespace fgx01;

namespace {

std::function<bool(const QUrl&)>& addressOpener() {
  static std::function<bool(const QUrl&)> opener;
  return opener;
}

// The web address, which frames its text with a dotted line in its own colour while it has the
// focus, under every skin: a label draws no focus of its own, and a style sheet's border would
// move the text.
class AddressLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(foregroundRole()), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

QLabel* textLabel(QWidget* parent, const QString& text, QPoint at) {
  auto* label = new QLabel(text, parent);
  label->move(at);
  return label;
}

}  // namespace

void fgx01::openAddress(QWidget* parent, const QUrl& address) {
  const bool opened =
      addressOpener() ? addressOpener()(address) : QDesktopServices::openUrl(address);
  if (opened) return;
  userDialogs().warning(
      parent, QStringLiteral("FGX01"),
      QStringLiteral("No web browser could open the address. Copy it into a browser:\n\n%1")
          .arg(address.toString()));
}

void fgx01::setAddressOpener(std::function<bool(const QUrl&)> opener) {
  addressOpener() = std::move(opener);
}

QPixmap fgx01::programIcon(int size) {
  QPixmap icon(size, size);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  const QRectF screen(s * 0.04, s * 0.04, s * 0.92, s * 0.92);
  painter.setPen(QPen(QColor("#9aa7b8"), s / 32));
  painter.setBrush(QColor("#0a1f5c"));
  painter.drawRoundedRect(screen, s * 0.12, s * 0.12);
  painter.setPen(QPen(QColor("#2e4a8f"), s / 64));
  painter.drawLine(QPointF(screen.left(), s / 2), QPointF(screen.right(), s / 2));
  QPainterPath wave;
  const qreal left = s * 0.14;
  const qreal width = s * 0.72;
  for (int i = 0; i <= 64; ++i) {
    const qreal x = left + width * i / 64;
    const qreal y = s / 2 - s * 0.28 * std::sin(2 * std::numbers::pi * i / 64);
    if (i == 0) {
      wave.moveTo(x, y);
    } else {
      wave.lineTo(x, y);
    }
  }
  painter.setPen(QPen(QColor("#ffd84a"), s / 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(wave);
  return icon;
}

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QStringLiteral("FGX01"));
  setModal(true);
  // One line taller than the original box, for the licence below the maker's notice.
  setFixedSize(246, 206);

  Panel1 = new QFrame(this);
  Panel1->setGeometry(4, 4, 237, 161);
  // A raised outer bevel around a lowered inner one.
  Panel1->setFrameShape(QFrame::Box);
  Panel1->setFrameShadow(QFrame::Raised);
  Panel1->setLineWidth(1);

  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setGeometry(8, 8, 33, 33);
  ProgramIcon->setScaledContents(true);
  ProgramIcon->setPixmap(programIcon(128));

  Label1 = textLabel(Panel1, QStringLiteral("Function Generator"), {68, 4});

  Label2 = new QLabel(QStringLiteral("Software for Brastel FGX01"), Panel1);
  Label2->setWordWrap(true);
  Label2->setGeometry(68, 24, 161, 26);
  Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  Label3 = textLabel(Panel1, QStringLiteral("Version 1.01"), {68, 52});
  ProgramVersion = textLabel(Panel1, QStringLiteral("Linux front panel " FGX01_VERSION), {68, 68});

  Label6 = new AddressLabel(QString::fromLatin1(kMakerAddress), Panel1);
  Label6->setForegroundRole(QPalette::Link);
  Label6->setCursor(Qt::PointingHandCursor);
  Label6->move(68, 84);
  // Reached with Tab and opened with Enter or Space as with a click.
  Label6->setFocusPolicy(Qt::StrongFocus);
  Label6->setAccessibleDescription(QStringLiteral("Press Enter to open it in the web browser."));
  Label6->installEventFilter(this);

  Label4 = textLabel(Panel1, QStringLiteral("For Linux (Debian 12 and later)"), {36, 108});
  Label5 = textLabel(Panel1, QStringLiteral("\u00a9 Brastel. All rights reserved."), {56, 124});
  Licence = textLabel(Panel1, QStringLiteral("Licence: GNU GPL 3.0 or later"), {56, 140});

  GrSpeedButton1 = new QPushButton(QStringLiteral("OK"), this);
  GrSpeedButton1->setGeometry(84, 172, 73, 29);
  GrSpeedButton1->setDefault(true);
  // Enter closes the box unless the web address has the focus.
  GrSpeedButton1->setFocus();
  connect(GrSpeedButton1, &QPushButton::clicked, this, &TAboutBox::GrSpeedButton1Click);

  // The layout is made for 8-point text; the desktop's larger default would run past the panel.
  // Each control gets its font itself: under an application style sheet a dialog's font does not
  // reach its children.
  QFont text = font();
  text.setPointSize(8);
  for (QWidget* control : findChildren<QWidget*>()) control->setFont(text);
  QFont title = text;
  title.setBold(true);
  title.setPointSize(10);
  Label1->setFont(title);
  QFont address = text;
  address.setUnderline(true);
  Label6->setFont(address);
  for (QLabel* label : {Label1, Label3, ProgramVersion, Label6, Label4, Label5, Licence}) {
    label->adjustSize();
  }

  // Placed here already, so that the first frame shows where the box stays; showEvent corrects
  // the position by the frame, which is known only then.
  centreOnOwner();
}

void TAboutBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  centreOnOwner();
}

void TAboutBox::centreOnOwner() {
  const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = frameGeometry();
  frame.moveCenter(owner != nullptr ? owner->frameGeometry().center()
                                    : screen->availableGeometry().center());
  move(frame.topLeft());
  // An owner near the edge of the screen would leave part of the box off it.
  keepOnScreen(this);
}

void TAboutBox::Label6Click() {
  openAddress(this, QUrl(QString::fromLatin1(kMakerAddress)));
}

void TAboutBox::GrSpeedButton1Click() {
  accept();
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label6 && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
      Label6->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
    Label6Click();
    return true;
  }
  if (watched == Label6 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      Label6Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void fgx01::showAboutBox(QWidget* parent) {
  TAboutBox box(parent);
  box.exec();
}

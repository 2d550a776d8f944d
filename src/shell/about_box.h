#pragma once

#include <QDialog>
#include <QPixmap>
#include <QUrl>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

namespace fgx01 {

// Asks the desktop to open a web address with its default handler. When nothing opens it (no
// browser is installed), a box over parent says so and holds the address to copy.
void openAddress(QWidget* parent, const QUrl& address);
// Replaces the desktop's opener (QDesktopServices::openUrl) for the rest of the run, so that tests
// start no browser; it tells whether the address was opened. An empty function restores it.
void setAddressOpener(std::function<bool(const QUrl&)> opener);

// The program's icon: a sine wave on a navy screen, painted at the given size.
QPixmap programIcon(int size);

}  // namespace fgx01

// Help > "About...": the program's name, version, platform, the maker's web address and the
// licence. Below "Version 1.01" stands this Linux program's own version, the one
// `fgx01 --version` prints.
class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kMakerAddress = "https://www.brastel.example/";

  explicit TAboutBox(QWidget* parent = nullptr);

  QFrame* Panel1;
  QLabel* ProgramIcon;
  QLabel* Label1;          // program name
  QLabel* Label2;          // what it is for
  QLabel* Label3;          // "Version 1.01", the text the box has always shown
  QLabel* ProgramVersion;  // this program's own version, FGX01_VERSION
  QLabel* Label6;          // the maker's web address
  QLabel* Label4;          // platform
  QLabel* Label5;          // the maker's notice
  QLabel* Licence;         // the program's licence
  QPushButton* GrSpeedButton1;

  void Label6Click();
  void GrSpeedButton1Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Centred on the owner's window, or on the screen without one; whole on the screen.
  void centreOnOwner();
};

namespace fgx01 {

// Shows the about box modally over parent and returns when it is closed.
void showAboutBox(QWidget* parent);

}  // namespace fgx01

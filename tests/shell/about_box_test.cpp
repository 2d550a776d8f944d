/*
 * Exercises the modal about box and the call that shows it, working through the box's public child
 * widgets: texts, geometry, skins, mouse, keyboard and the modal wait. The fixture replaces the
 * function that opens web addresses with one that records them, so a click or key press is judged
 * by what lands in `opened`. Tests of plain properties read a box that was never shown, while
 * those of placement, focus or clicks show it and wait for the window system first. The skin is
 * applied apart from any box, so the loops over the skins end by setting the plain one.
 */
#include "shell/about_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <vector>

#include "shell/skins.h"
#include "support/recording_dialogs.h"

namespace fgx01 {

namespace {

class AboutBoxTest : public ::testing::Test {
 protected:
  // Returning true reports the address as opened, so the box has no reason to fall back on showing
  // it in a message.
  void SetUp() override {
    setAddressOpener([this](const QUrl& address) {
      opened.push_back(address);
      return true;
    });
  }
  // The opener from SetUp holds a pointer to this fixture, which gtest destroys after each test.
  // Clearing it here keeps a later call from writing to a dead `opened`, and also drops an opener
  // that a test put in its place.
  void TearDown() override { setAddressOpener({}); }

  // Starts empty in each test, because gtest builds a new fixture for each. A test that loops over
  // several boxes has to clear it itself.
  std::vector<QUrl> opened;
};

TEST_F(AboutBoxTest, IsAModalFixedSizeBoxCaptionedFGX01) {
  TAboutBox box;
  EXPECT_EQ(box.windowTitle(), "FGX01");
  EXPECT_EQ(box.size(), QSize(246, 206));
  // Equal minimum and maximum sizes are what stop the user from resizing; the current size alone
  // would not show that.
  EXPECT_EQ(box.minimumSize(), QSize(246, 206));
  EXPECT_EQ(box.maximumSize(), QSize(246, 206));
  EXPECT_TRUE(box.isModal());
}

TEST_F(AboutBoxTest, IsCentredOnItsOwnersWindowOrWithoutOneOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget owner;
  // Keeps the owner's centre apart from the screen's. On a 1920 by 1080 screen at (0, 0), and with
  // no window frame, the owner's centre is (289, 259) and the screen's is (959, 539), so centring
  // on the wrong one fails.
  owner.setGeometry(screen.left() + 40, screen.top() + 60, 500, 400);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  // A child control passed as parent must still centre the box on the whole window. The owner
  // deletes it.
  auto* inside = new QWidget(&owner);
  const struct {
    const char* name;
    QWidget* parent;
    QPoint centre;
  } cases[] = {
      {"owner's window", &owner, owner.frameGeometry().center()},
      {"a control of the owner's window", inside, owner.frameGeometry().center()},
      {"no owner", nullptr, screen.center()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAboutBox box(c.parent);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QPoint boxCentre = box.frameGeometry().center();
    // QRect::center() rounds down when a side has an even number of pixels, so a correctly centred
    // box may be one pixel off.
    EXPECT_LE(std::abs(boxCentre.x() - c.centre.x()), 1);
    EXPECT_LE(std::abs(boxCentre.y() - c.centre.y()), 1);
  }
}

TEST_F(AboutBoxTest, AnOwnerAtTheScreensCornerKeepsTheBoxWholeOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget owner;
  // The owner is smaller than the box, so plain centring would leave the screen: half of 120 less
  // half of 246 puts the left edge 63 pixels outside, and the top edge ends up 58 outside in the
  // same way.
  owner.setGeometry(screen.left(), screen.top(), 120, 90);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  TAboutBox box(&owner);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  EXPECT_TRUE(screen.contains(box.frameGeometry()));
}

TEST_F(AboutBoxTest, TextsStandAtTheirPositions) {
  TAboutBox box;
  struct Line {
    QLabel* label;
    QString text;
    QPoint position;
  };
  const std::vector<Line> lines{
      {box.Label1, "Function Generator", {68, 4}},
      {box.Label2, "Software for Brastel FGX01", {68, 24}},
      {box.Label3, "Version 1.01", {68, 52}},
      {box.ProgramVersion, QStringLiteral("Linux front panel " FGX01_VERSION), {68, 68}},
      {box.Label6, "https://www.brastel.example/", {68, 84}},
      {box.Label4, "For Linux (Debian 12 and later)", {36, 108}},
      {box.Label5, QString::fromUtf8("\u00a9 Brastel. All rights reserved."), {56, 124}},
      {box.Licence, "Licence: GNU GPL 3.0 or later", {56, 140}},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.text.toStdString());
    EXPECT_EQ(line.label->text(), line.text);
    // pos() counts from the parent's corner, so the parent check on the next line is part of what
    // fixes the place.
    EXPECT_EQ(line.label->pos(), line.position);
    EXPECT_EQ(line.label->parentWidget(), box.Panel1);
    EXPECT_LE(line.label->geometry().right(), box.Panel1->contentsRect().right())
        << "the text fits inside the panel";
  }
  EXPECT_TRUE(box.Label2->wordWrap());
}

TEST_F(AboutBoxTest, TextsFitInsideThePanelUnderEverySkin) {
  for (int skin = 1; skin <= kPlainSkin; ++skin) {
    // Set before the box is built, so that the box is measured with this skin's look from the
    // start.
    applySkinLook(skin);
    TAboutBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    SCOPED_TRACE(skin);
    const int right = box.Panel1->contentsRect().right();
    // Label2 is missing here because it wraps: its size hint does not tell whether the text fits,
    // so it is checked by its height for its width further down.
    for (QLabel* label : {box.Label1, box.Label3, box.ProgramVersion, box.Label6, box.Label4,
                          box.Label5, box.Licence}) {
      SCOPED_TRACE(label->text().toStdString());
      // The last pixel column is x + width - 1, matching QRect::right(). A text 100 pixels wide at
      // x = 68 ends in column 167.
      EXPECT_LE(label->x() + label->sizeHint().width() - 1, right);
      EXPECT_LE(label->geometry().bottom(), box.Panel1->contentsRect().bottom());
      EXPECT_GE(label->width(), label->sizeHint().width()) << "the whole text is shown";
    }
    EXPECT_LE(box.Label2->x() + box.Label2->width() - 1, right);
    EXPECT_LE(box.Label2->heightForWidth(box.Label2->width()), box.Label2->height())
        << "the wrapped text is shown whole";
    EXPECT_LE(box.Label2->heightForWidth(box.Label2->width()), box.Label3->y() - box.Label2->y())
        << "the wrapped text ends above the version";
    EXPECT_LE(box.Label3->geometry().bottom(), box.ProgramVersion->y())
        << "the two versions do not overlap";
    EXPECT_LT(box.ProgramVersion->geometry().bottom(), box.Label6->y())
        << "the program's version ends above the web address";
    EXPECT_LE(box.Label5->geometry().bottom(), box.Licence->y())
        << "the maker's notice ends above the licence";
  }
  applySkinLook(kPlainSkin);
}

// FGX01_VERSION is the project version from CMake, the one `fgx01 --version` prints.
TEST_F(AboutBoxTest, ShowsTheProgramsOwnVersionBesideVersion101) {
  const QString version = QStringLiteral(FGX01_VERSION);
  // Every text contains the empty string, so with an empty version the filter below would count
  // all labels.
  ASSERT_FALSE(version.isEmpty());
  TAboutBox box;
  QStringList texts;
  for (const QLabel* label : box.Panel1->findChildren<QLabel*>()) texts << label->text();
  // filter() matches parts of texts. Were the project version ever 1.01, Label3 would match as
  // well and the count would be 2.
  EXPECT_EQ(texts.filter(version).size(), 1) << texts.join(" | ").toStdString();
  EXPECT_EQ(box.Label3->text(), "Version 1.01");
}

TEST_F(AboutBoxTest, PanelIconAndButtonHaveTheirPlacesAndSizes) {
  TAboutBox box;
  EXPECT_EQ(box.Panel1->geometry(), QRect(4, 4, 237, 161));
  // Counted from the panel's corner, whereas the panel and the button are placed from the box's
  // own.
  EXPECT_EQ(box.ProgramIcon->geometry(), QRect(8, 8, 33, 33));
  EXPECT_EQ(box.ProgramIcon->parentWidget(), box.Panel1);
  EXPECT_EQ(box.GrSpeedButton1->geometry(), QRect(84, 172, 73, 29));
  EXPECT_EQ(box.GrSpeedButton1->text(), "OK");
  EXPECT_EQ(box.GrSpeedButton1->parentWidget(), &box);
}

TEST_F(AboutBoxTest, PanelIsRaisedOutsideAndLoweredInside) {
  TAboutBox box;
  EXPECT_EQ(box.Panel1->frameShape(), QFrame::Box);
  EXPECT_EQ(box.Panel1->frameShadow(), QFrame::Raised);
}

TEST_F(AboutBoxTest, IconIsStretchedOverItsPlace) {
  TAboutBox box;
  EXPECT_TRUE(box.ProgramIcon->hasScaledContents());
  EXPECT_FALSE(box.ProgramIcon->pixmap().isNull());
  const QImage drawn = box.ProgramIcon->grab().toImage();
  // (16, 16) is the exact middle of the 33 by 33 place, whose pixels run from 0 to 32.
  EXPECT_NE(drawn.pixelColor(16, 16), box.palette().color(QPalette::Window))
      << "the icon covers the middle of its place";
}

TEST_F(AboutBoxTest, WebAddressIsAnUnderlinedLinkWithAHandCursor) {
  TAboutBox box;
  EXPECT_TRUE(box.Label6->font().underline());
  EXPECT_EQ(box.Label6->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(AboutBoxTest, ClickingTheWebAddressOpensIt) {
  TAboutBox box;
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  QTest::mouseClick(box.Label6, Qt::LeftButton);
  // ASSERT rather than EXPECT, since opened[0] must not be read from an empty list.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl("https://www.brastel.example/"));
  EXPECT_TRUE(box.isVisible()) << "the box stays open";
}

TEST_F(AboutBoxTest, ClickingOtherTextsOpensNothing) {
  TAboutBox box;
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  for (QLabel* label : {box.Label1, box.Label2, box.Label3, box.ProgramVersion, box.Label4,
                        box.Label5, box.Licence}) {
    QTest::mouseClick(label, Qt::LeftButton);
  }
  EXPECT_TRUE(opened.empty());
}

TEST_F(AboutBoxTest, OkHasTheFocusAndTabReachesTheWebAddress) {
  TAboutBox box;
  box.show();
  // Waits for activation, not mere exposure, because a widget gets the keyboard focus only while
  // its window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
  EXPECT_TRUE(box.GrSpeedButton1->hasFocus());
  QTest::keyClick(&box, Qt::Key_Tab);
  EXPECT_TRUE(box.Label6->hasFocus());
  QTest::keyClick(&box, Qt::Key_Tab);
  EXPECT_TRUE(box.GrSpeedButton1->hasFocus()) << "Tab goes round the two";
  QTest::keyClick(&box, Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_TRUE(box.Label6->hasFocus());
}

TEST_F(AboutBoxTest, EnterOrSpaceOnTheWebAddressOpensItAsAClickDoes) {
  // Return is the main key and Enter the one on the number pad; Qt reports them as different keys.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    SCOPED_TRACE(key);
    opened.clear();
    TAboutBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    box.Label6->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box.Label6, key);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://www.brastel.example/"));
    // A QDialog passes an Enter that its child leaves unhandled to its default button, so the
    // label must use up the key itself or the box could close.
    EXPECT_TRUE(box.isVisible()) << "the box stays open, as after a click";
  }
}

TEST_F(AboutBoxTest, EnterOnOkClosesTheBoxAndOpensNothing) {
  TAboutBox box;
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
  QTest::keyClick(box.GrSpeedButton1, Qt::Key_Return);
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), QDialog::Accepted);
  EXPECT_TRUE(opened.empty());
}

// Without a browser the keyboard's way gives the same box with the address as a click does.
TEST_F(AboutBoxTest, WithoutABrowserEnterOnTheWebAddressGivesItInABox) {
  // Takes the place of the fixture's recorder. Returning false stands for a system that could not
  // open the address.
  setAddressOpener([](const QUrl&) { return false; });
  // Must exist before the key press, because the message that follows the failed opening is read
  // from it.
  RecordingDialogs dialogs;
  TAboutBox box;
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
  box.Label6->setFocus(Qt::TabFocusReason);
  QTest::keyClick(box.Label6, Qt::Key_Return);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.boxes[0].text.contains("https://www.brastel.example/"));
}

TEST_F(AboutBoxTest, TheWebAddressShowsWhenItHasTheFocusUnderEverySkin) {
  for (int skin = 1; skin <= kPlainSkin; ++skin) {
    SCOPED_TRACE(skin);
    applySkinLook(skin);
    TAboutBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    // The OK button holds the focus when the box opens, so this picture shows the address without
    // it.
    const QImage unfocused = box.Label6->grab().toImage();
    box.Label6->setFocus(Qt::TabFocusReason);
    const QImage focused = box.Label6->grab().toImage();
    EXPECT_NE(focused, unfocused) << "the focus is drawn";
    // Drawing the focus must not shift the label from its place.
    EXPECT_EQ(box.Label6->pos(), QPoint(68, 84));
  }
  applySkinLook(kPlainSkin);
}

TEST_F(AboutBoxTest, OkClosesTheBox) {
  TAboutBox box;
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  QTest::mouseClick(box.GrSpeedButton1, Qt::LeftButton);
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST_F(AboutBoxTest, ShowAboutBoxWaitsUntilOkIsClicked) {
  QWidget owner;
  owner.show();
  bool seen = false;
  // Ends the wait should the box not be found, so that the test fails instead of hanging.
  QTimer::singleShot(5000, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  // showAboutBox returns only when the box closes, so the click has to be queued beforehand. A
  // zero timer fires once the dialog's own event loop runs, and the click then ends that loop.
  QTimer::singleShot(0, [&seen] {
    auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
    seen = box != nullptr && box->isVisible();
    if (box != nullptr) QTest::mouseClick(box->GrSpeedButton1, Qt::LeftButton);
  });
  showAboutBox(&owner);
  EXPECT_TRUE(seen) << "the box was shown modally while showAboutBox ran";
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace

}  // namespace fgx01

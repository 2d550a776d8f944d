/*
 * Runs a real main window over a recording bus and drives it with randomly drawn user and remote
 * actions. PanelBench::start() has to succeed before an ActionDriver is made, because the driver
 * binds to the bench's window in its constructor. Each step() draws one action, carries it out
 * through Qt events, slider values or the shared slots and one poll, and returns a sentence
 * describing it. The typed entries and the square button are also checked: the panel is read back
 * and a mismatch adds a line to the problem list. The draws share one seeded generator, so an
 * extra draw anywhere shifts every later action.
 */
#include "panel_wire_actions.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "app/front_panel_assembly.h"
#include "core/number_text.h"
#include "engine/tform1_fgen.h"
#include "generator/frequency_range.h"
#include "remote/remote_blocks.h"
#include "remote/remote_slots.h"
#include "remote/shared_block.h"
#include "widgets/image_widget.h"
#include "windows/fgx200_poller.h"
#include "windows/tformx1.h"

namespace fgx01 {

namespace {

// Short enough for the sanitizer build, long enough to stay a real timer that fires on its own.
constexpr int kTestDeferredApplyMs = 30;
constexpr int kTestProbeTickMs = 10;
// Bounds each single wait. settle() may wait once per round, so its total can be longer.
constexpr int kSettleTimeoutMs = 5000;

// Upper ends for the sweep fields, in hertz and in seconds. They serve as the limit in
// sweepFieldAfterEnter().
constexpr long double kSweepFrequencyLimit = 1000000;
constexpr long double kSweepTimeLimit = 100000;

std::string shown(const ImageWidget* readout) {
  return readout->lastText().toStdString();
}

// A radio button takes a click on its indicator or caption only; the indicator is always inside
// the sweep panel, while the Log button's right part is cut off by the panel's edge.
QPoint clickPoint(QWidget* widget) {
  if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
    // The style needs the button's own rectangle, font and direction to place the indicator, so
    // the option is filled from the radio button before the style is asked.
    QStyleOptionButton option;
    option.initFrom(radio);
    return radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio).center();
  }
  return widget->rect().center();
}

// value with at most `significant` significant digits, without trailing zeros: 537.2 -> "537".
std::string shortNumber(long double value, int significant) {
  // log10(0) is minus infinity and cannot be converted to an int, so zero leaves early.
  if (value == 0) return "0";
  // Position of the leading digit: 537.2 gives 2 and 0.05 gives -2. With four significant digits
  // 0.05 then gets 4 - 1 + 2 = 5 decimals and prints as "0.05000" before trimming.
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  // Never negative, so the whole part is printed in full: 12345 with three digits stays "12345".
  const int decimals = std::max(0, significant - 1 - magnitude);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, value);
  std::string text = buffer;
  // Zeros are cut only behind a decimal point; without this test "100" would shrink to "1".
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// Turns hundredths into the shortest decimal text: 1250 gives "12.5", 300 gives "3" and 5 gives
// "0.05".
std::string centsText(int cents) {
  const int whole = std::abs(cents) / 100;
  const int fraction = std::abs(cents) % 100;
  // The sign is written separately because the whole part of -50 is 0, which would lose it; the
  // result is "-0.5".
  std::string text = (cents < 0 ? "-" : "") + std::to_string(whole);
  if (fraction == 0) return text;
  char digits[4];
  std::snprintf(digits, sizeof digits, "%02d", fraction);
  text += '.';
  text += digits;
  // The fraction is not zero here, so at most one trailing zero can be left: "50" becomes "5",
  // while "05" stays.
  if (text.back() == '0') text.pop_back();
  return text;
}

// Expects low <= high; with the two swapped the result would be high for every value.
long double limited(long double value, long double low, long double high) {
  return std::min(std::max(value, low), high);
}

// What a sweep field holds after Enter: unreadable text and 0 count as 1, then 1..limit.
long double sweepFieldAfterEnter(const std::string& typed, long double limit) {
  long double value = readNumberText(typed).value_or(1);
  if (value == 0) value = 1;
  // With a limit of 1000000, "0.5" and "-5" both end at 1 and "2000000" ends at 1000000.
  return limited(value, 1, limit);
}

std::string buttonCaptionDown(const PanelView& view) {
  const FrequencyRange* range = frequencyRange(view.rangeCode);
  // The question mark lets a problem line be built even when frequencyRange() knows no range for
  // the code.
  return range ? range->buttonCaption : "?";
}

// Empty when the readout is not a plain number; the callers count that as a mismatch, just like a
// wrong value.
std::optional<ShownNumber> amplitudeShown(const TForm1& window) {
  const PanelControls controls(window);
  return readShownNumber(shown(controls.Image8));
}

}  // namespace

// Defined here and not in the header, which only forward-declares RemoteBlocks; the unique_ptr
// member needs the full type.
PanelBench::PanelBench() = default;

PanelBench::~PanelBench() {
  // The window was built with a plain pointer to the blocks, so it is closed and destroyed while
  // they still exist. It is null when start() failed before building it.
  if (window_) window_->close();
  window_.reset();
  blocks_.reset();
}

// On false, error holds the reason and the bench is not usable: window_ or blocks_ may still be
// null, and settle(), poll() and window() dereference them without a test.
bool PanelBench::start(const std::string& blockSuffix, std::string& error) {
  if (!folder_.isValid()) {
    error = "no temporary folder";
    return false;
  }
  folders_.program = folder_.path() + "/";
  folders_.settings = folder_.path() + "/data/Brastel/FGX01";
  // The device has to be on the bus before the event loop runs below, or the probe finds nothing
  // and the deviceOpen() check fails.
  bus_.interfaces.push_back({"/dev/hidraw2", 0xfedc, 0x0e01});
  auto opened = RemoteBlocks::open(blockSuffix);
  if (!opened) {
    error = opened.reason();
    return false;
  }
  // The bench keeps ownership; buildFrontPanel() only gets the raw pointer.
  blocks_ = std::move(*opened);
  window_ = buildFrontPanel(link_, folders_, blocks_.get()).window;
  // Both are stopped before the waits below run the event loop, so neither can fire during them
  // and add reports of its own.
  window_->Remote->Timer5.stop();
  window_->Formx1->FastTimer1.stop();
  // The start-up probe's three ticks come sooner; the probe itself runs as in the program.
  window_->Timer3.setInterval(kTestProbeTickMs);
  window_->show();
  if (!QTest::qWaitForWindowExposed(window_.get())) {
    error = "the main window was not exposed";
    return false;
  }
  // The wait processes events, which is what lets the Timer3 ticks arrive. An inactive timer marks
  // the end of the probe.
  if (!QTest::qWaitFor([this] { return !window_->Timer3.isActive(); }, kSettleTimeoutMs)) {
    error = "the start-up probe did not finish";
    return false;
  }
  // The timer stopping says only that the probe ended, not that it succeeded, so the link is asked
  // separately.
  if (!link_.deviceOpen()) {
    error = "the start-up probe did not open the generator";
    return false;
  }
  window_->engine().Timer8().setInterval(kTestDeferredApplyMs);
  // An apply still pending from start-up has to run before the list is cleared; otherwise its
  // reports would land among those of the first action.
  settle();
  bus_.writes.clear();
  return true;
}

// Returns false when one wait times out, or when the timer is active again after each of ten
// rounds.
bool PanelBench::settle() {
  QTimer& deferred = window_->engine().Timer8();
  for (int round = 0; round < 10; ++round) {
    if (!QTest::qWaitFor([&deferred] { return !deferred.isActive(); }, kSettleTimeoutMs)) {
      return false;
    }
    // Handling the waiting events can start the deferred timer again, so it is tested once more
    // afterwards and the round repeats if it is running. The round count keeps a panel that rearms
    // it endlessly from hanging the test.
    QCoreApplication::processEvents();
    if (!deferred.isActive()) return true;
  }
  return false;
}

void PanelBench::poll() {
  window_->Remote->Timer5Timer();
  // Stopped again in case the handler started the timer; otherwise later waits could run polls
  // nobody asked for.
  window_->Remote->Timer5.stop();
}

// The reference points into blocks_, so it needs a successful start() and ends with the bench.
SharedBlock& PanelBench::remoteSlots() {
  return blocks_->FGX200Data();
}

// Copies the bytes in the order they were written, so the result does not change when later
// actions write more.
std::vector<Report> PanelBench::reports() const {
  std::vector<Report> all;
  for (const auto& write : bus_.writes) all.push_back(write.bytes);
  return all;
}

// Holds references, so the bench must be started first and outlive the driver. controls_ is built
// from w_, which works because w_ is declared before it.
ActionDriver::ActionDriver(PanelBench& bench, std::uint64_t seed)
    : bench_(bench), w_(bench.window()), controls_(w_), random_(seed) {}

// Gives 0 to n - 1 and uses up one draw. n must not be 0, as the remainder would be undefined.
// Against a 64-bit draw the unevenness of the remainder does not matter.
std::uint32_t ActionDriver::below(std::uint32_t n) {
  return static_cast<std::uint32_t>(random_() % n);
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2 to the power -53.
// The result can be 0 but never reaches 1.
double ActionDriver::unit() {
  return static_cast<double>(random_() >> 11) * 0x1.0p-53;
}

// Actions are numbered from 1, and a number is used once per step however many kinds had to be
// drawn again.
std::string ActionDriver::step() {
  ++actionNumber_;
  // Weights of the kinds of action; a kind the panel does not offer at the moment is drawn again.
  constexpr std::uint32_t kWeights[] = {14, 9, 6, 5, 5, 6, 5, 3, 5, 6, 3, 4, 10, 4};
  std::uint32_t total = 0;
  for (std::uint32_t weight : kWeights) total += weight;
  // The two remote kinds do not depend on what the panel offers, so the loop can end even when
  // nothing on it can be clicked.
  for (;;) {
    std::uint32_t pick = below(total);
    // Walks the weights until the pick falls inside one. The total is 85; a pick of 25 loses 14,
    // then 9, and the remaining 2 is below 6, so kind 2 moves the frequency slider. The case
    // numbers must therefore follow the order of kWeights.
    std::size_t kind = 0;
    while (pick >= kWeights[kind]) pick -= kWeights[kind++];
    std::optional<std::string> done;
    switch (kind) {
      case 0:
        done = clickWaveform();
        break;
      case 1:
        done = clickRange();
        break;
      case 2:
        done = moveSlider(controls_.TrackBar4, "frequency slider");
        break;
      case 3:
        done = moveSlider(controls_.TrackBar7, "amplitude slider");
        break;
      case 4:
        done = moveSlider(controls_.TrackBar6, "offset slider");
        break;
      case 5:
        done = typeFrequency();
        break;
      case 6:
        done = typeAmplitude();
        break;
      case 7:
        done = typeRms();
        break;
      case 8:
        done = typeOffset();
        break;
      case 9:
        done = typeSweepField();
        break;
      case 10:
        done = clickLinLog();
        break;
      case 11:
        done = clickSweepButton();
        break;
      case 12:
        return remoteFunction();
      default:
        return remoteDirect();
    }
    if (done) return *done;
  }
}

// True when a click at clickPoint() would meet this widget. Visibility alone is not enough: a
// widget can be covered by another or cut off by its parent and still count as visible.
bool ActionDriver::reachable(QWidget* widget) {
  if (!widget->isVisible()) return false;
  QWidget* top = w_.childAt(widget->mapTo(&w_, clickPoint(widget)));
  // childAt() returns the innermost child at the point, so a descendant of the widget counts as
  // the widget. Null means the point hits no child of the window.
  return top == widget || (top != nullptr && widget->isAncestorOf(top));
}

// Uses the same point that reachable() tests, so both must keep going through clickPoint().
void ActionDriver::click(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, clickPoint(widget));
}

// The number matches the count of step() calls, which ties a problem line to the action texts the
// caller collected.
void ActionDriver::actionProblem(const std::string& what) {
  actionProblems_.push_back("action " + std::to_string(actionNumber_) + ": " + what);
}

std::optional<std::string> ActionDriver::clickWaveform() {
  const std::pair<QToolButton*, const char*> buttons[] = {{controls_.GrSpeedButton11, "Sine"},
                                                          {controls_.GrSpeedButton12, "Sqr"},
                                                          {controls_.GrSpeedButton13, "Tri"},
                                                          {controls_.GrSpeedButton14, "Sweep"}};
  const auto& [button, name] = buttons[below(std::size(buttons))];
  if (!reachable(button)) return std::nullopt;
  // Read before the click, because the click itself may change the range.
  const bool fromOneMegahertz = controls_.GrSpeedButton3->isChecked();
  click(button);
  const std::string action =
      std::string("click ") + name + (button->isChecked() ? " (down)" : " (up)");
  if (button == controls_.GrSpeedButton12 && button->isChecked() && fromOneMegahertz) {
    // The square stops at 100 kHz: chosen in the 1M range it comes out at the top of the 100k
    // range, whatever the 1M setting was.
    const PanelView after = readPanel(w_);
    // Range code 7 is the 100k button in the panel reader. The readout is compared through its
    // rounding span: "100.0" stands for about 99.95 to 100.05, which contains 100.
    const bool atTop = after.rangeCode == 7 && after.frequency && after.frequency->low() <= 100 &&
                       after.frequency->high() >= 100;
    if (!atTop) {
      actionProblem(action + " in the 1M range: the panel shows " + inQuotes(after.frequencyText) +
                    " with the " + buttonCaptionDown(after) +
                    " range, not 100 kHz in the 100k range");
    }
  }
  return action;
}

std::optional<std::string> ActionDriver::clickRange() {
  const std::pair<QToolButton*, const char*> buttons[] = {
      {controls_.GrSpeedButton3, "1M"},    {controls_.GrSpeedButton4, "100k"},
      {controls_.GrSpeedButton5, "10k"},   {controls_.GrSpeedButton6, "1kHz"},
      {controls_.GrSpeedButton7, "100Hz"}, {controls_.GrSpeedButton8, "10Hz"}};
  const auto& [button, name] = buttons[below(std::size(buttons))];
  if (!reachable(button)) return std::nullopt;
  // Also read before the click, since the click can change which buttons are enabled. Unlike the
  // sliders, a disabled button is still clicked, and the text says so.
  const bool enabled = button->isEnabled();
  click(button);
  return std::string("click range ") + name + (enabled ? "" : " (disabled: ignored)");
}

std::optional<std::string> ActionDriver::moveSlider(QSlider* slider, const char* name) {
  if (!reachable(slider) || !slider->isEnabled()) return std::nullopt;
  const int from = slider->value();
  // The ends of a slider are where ranges meet, so they come up more often than the rest.
  const std::uint32_t end = below(8);
  // Each end gets one draw in eight. The other draws cover 0 to maximum inclusive, hence the + 1,
  // so an end can come up there too.
  const int to = end == 0 ? slider->minimum()
                 : end == 1
                     ? slider->maximum()
                     : static_cast<int>(below(static_cast<std::uint32_t>(slider->maximum()) + 1));
  // A drag passes through a few positions on its way.
  const int between = static_cast<int>(below(3));
  // With two stops, a move from 0 to 90 passes 30 and 60; the target itself is set after the loop.
  for (int i = 1; i <= between; ++i) slider->setValue(from + (to - from) * i / (between + 1));
  slider->setValue(to);
  // Half of the moves return at once, so the next action can meet a deferred apply that has not
  // run yet.
  const bool wait = below(2) == 0;
  if (wait) bench_.settle();
  return std::string("move the ") + name + " to " + std::to_string(to) +
         (wait ? ", then wait" : ", no wait");
}

bool ActionDriver::typeIntoEntry(QWidget* readout, QLineEdit* editor, const std::string& typed,
                                 bool clickEditorFirst, std::string& meant, std::string& boxText) {
  click(readout);
  // On false, meant and boxText are left untouched, and nothing has been typed.
  if (!editor->isVisible()) return false;
  // Typing nothing over the opened value leaves it to be committed as it stands.
  meant = typed.empty() ? editor->text().toStdString() : typed;
  if (clickEditorFirst) click(editor);
  // The characters go in one by one, so whatever the editor drops or changes on a key shows up in
  // boxText. That text is read before Enter, which may close or rewrite the editor.
  QTest::keyClicks(editor, QString::fromStdString(typed));
  boxText = editor->text().toStdString();
  QTest::keyClick(editor, Qt::Key_Return);
  return true;
}

// The empty entry is special: it commits the opened value. The callers therefore judge what was
// meant by reading it as a number, not by knowing that it came from this list.
std::string ActionDriver::invalidText() {
  static const char* const kTexts[] = {"abc", "", "1.2.3", "5,5,0", "12x", "7 ", "-", "e5", "--1"};
  return kTexts[below(std::size(kTexts))];
}

std::string ActionDriver::frequencyText(double low, double high) {
  // Out of 100 draws, 15 give an end of the range, 45 a value inside, 22 a value outside and 18 an
  // entry from invalidText().
  const std::uint32_t kind = below(100);
  std::string typed;
  if (kind < 15) {
    typed = shortNumber(below(2) == 0 ? low : high, 4);
  } else if (kind < 60) {
    typed = shortNumber(low + unit() * (high - low), 3);
    const long double value = readNumberText(typed).value_or(0);
    // Rounding to three digits can carry a value over an end of the range, so such a text is
    // replaced by the lower end.
    if (value < low || value > high) typed = shortNumber(low, 4);
  } else if (kind < 82) {
    // Above the range the factor runs from 1.2 to 9.2, below it from 0.1 to 0.9.
    typed = below(2) == 0 ? shortNumber(high * (1.2 + unit() * 8), 3)
                          : shortNumber(low * (0.1 + unit() * 0.8), 3);
  } else {
    return invalidText();
  }
  // The entries take "," as well as ".".
  if (below(7) == 0) std::replace(typed.begin(), typed.end(), '.', ',');
  return typed;
}

// Both ends can come up, and lowCents must not exceed highCents. For -50 to 1300 there are 1351
// values, from "-0.5" to "13".
std::string ActionDriver::levelText(int lowCents, int highCents) {
  const int cents =
      lowCents + static_cast<int>(below(static_cast<std::uint32_t>(highCents - lowCents + 1)));
  return centsText(cents);
}

std::optional<std::string> ActionDriver::typeFrequency() {
  if (!reachable(controls_.Image5)) return std::nullopt;
  // The range is taken before typing, so the entry is judged by the limits that held when it was
  // made. Without a readable range, 1 to 1000 is used.
  const FrequencyRange* range = frequencyRange(readPanel(w_).rangeCode);
  const double low = range ? range->minimum : 1;
  const double high = range ? range->maximum : 1000;
  const std::string typed = frequencyText(low, high);
  const std::string before = shown(controls_.Image5);
  std::string meant;
  std::string box;
  const std::string action = "type " + inQuotes(typed) + " into the frequency entry";
  if (!typeIntoEntry(controls_.Image5, controls_.Edit1, typed, false, meant, box)) {
    return "click the frequency readout: no editor opens";
  }
  const std::optional<long double> value = readNumberText(meant);
  // The entry takes what lies in the range, with the same small allowance below the minimum
  // that lets "0.05" in although it reads a little below the double 0.05.
  const bool inRange = value && *value >= low - 1e-9L && *value <= high;
  const PanelView after = readPanel(w_);
  const std::string effect = " (the box held " + inQuotes(box) + " at Enter)";
  if (inRange) {
    // The readout is rounded, so the value only has to lie in its span: 12.34 agrees with a
    // readout of "12.3", which covers about 12.25 to 12.35.
    if (!after.frequency || *value < after.frequency->low() || *value > after.frequency->high()) {
      actionProblem(action + effect + ", but the frequency readout shows " +
                    inQuotes(after.frequencyText));
    }
  } else if (after.frequencyText != before) {
    // An entry outside the range must leave the readout exactly as it was, so the texts are
    // compared, not the numbers.
    actionProblem(action + effect + " is no frequency of the range, but the readout went from " +
                  inQuotes(before) + " to " + inQuotes(after.frequencyText));
  }
  return action;
}

std::optional<std::string> ActionDriver::typeAmplitude() {
  if (!reachable(controls_.Image8)) return std::nullopt;
  // The levels run from -0.5 to 13 V so that both limits of the entry, 0.2 and 10 V, are crossed.
  const std::string typed = below(5) == 0 ? invalidText() : levelText(-50, 1300);
  const std::string before = shown(controls_.Image8);
  std::string meant;
  std::string box;
  const std::string action = "type " + inQuotes(typed) + " into the amplitude entry";
  if (!typeIntoEntry(controls_.Image8, controls_.Edit7, typed, false, meant, box)) {
    return "click the amplitude readout: no editor opens";
  }
  const std::string effect = " (the box held " + inQuotes(box) + " at Enter)";
  if (const std::optional<long double> value = readNumberText(meant)) {
    // A number outside the limits is not refused as in the frequency entry but moved to the nearer
    // one: "13" should show 10 and "-0.5" should show 0.2.
    const long double volts = limited(*value, 0.2L, 10);
    const std::optional<ShownNumber> now = amplitudeShown(w_);
    if (!now || volts < now->low() || volts > now->high()) {
      actionProblem(action + effect + ", but the amplitude readout shows " +
                    inQuotes(shown(controls_.Image8)));
    }
  } else if (shown(controls_.Image8) != before) {
    actionProblem(action + effect + " is no number, but the readout went from " + inQuotes(before) +
                  " to " + inQuotes(shown(controls_.Image8)));
  }
  return action;
}

std::optional<std::string> ActionDriver::typeRms() {
  if (!reachable(controls_.Image2)) return std::nullopt;
  const std::string typed = below(5) == 0 ? invalidText() : levelText(0, 450);
  const std::string before = shown(controls_.Image8);
  std::string meant;
  std::string box;
  const std::string action = "type " + inQuotes(typed) + " into the RMS entry";
  if (!typeIntoEntry(controls_.Image2, controls_.Edit8, typed, false, meant, box)) {
    return "click the RMS readout: no editor opens";
  }
  const std::string effect = " (the box held " + inQuotes(box) + " at Enter)";
  if (const std::optional<long double> value = readNumberText(meant)) {
    // The RMS entry is checked through the amplitude readout, with the peak-to-peak factor of a
    // sine whatever waveform is down. "1" asks for about 2.83 V, and "4.5" asks for 12.73 V, which
    // is limited to 10.
    const long double volts = limited(2 * std::sqrt(2.0L) * *value, 0.2L, 10);
    const std::optional<ShownNumber> now = amplitudeShown(w_);
    if (!now || volts < now->low() || volts > now->high()) {
      actionProblem(action + effect + ", but the amplitude readout shows " +
                    inQuotes(shown(controls_.Image8)));
    }
  } else if (shown(controls_.Image8) != before) {
    actionProblem(action + effect + " is no number, but the amplitude readout went from " +
                  inQuotes(before) + " to " + inQuotes(shown(controls_.Image8)));
  }
  return action;
}

std::optional<std::string> ActionDriver::typeOffset() {
  if (!reachable(controls_.Image7)) return std::nullopt;
  const std::uint32_t kind = below(20);
  // Of 20 draws, three are invalid texts, one is a lone point and 16 are levels up to 3.2 V either
  // way, past the 2.5 V limit of the offset code.
  const std::string typed = kind < 3 ? invalidText() : kind == 3 ? "." : levelText(-320, 320);
  const std::string before = shown(controls_.Image7);
  std::string meant;
  std::string box;
  const std::string action = "type " + inQuotes(typed) + " into the offset entry";
  // The Offset editor does not take the focus itself; the user clicks into it.
  if (!typeIntoEntry(controls_.Image7, controls_.Edit6, typed, true, meant, box)) {
    return "click the offset readout: no editor opens";
  }
  const std::string effect = " (the box held " + inQuotes(box) + " at Enter)";
  if (const std::optional<long double> value = readNumberText(meant)) {
    // Compared as offset codes, not as volts: "3" is limited to 2.5 V and becomes code 254. An
    // unreadable readout gives an empty list and so counts as a mismatch.
    const std::uint8_t code = offsetCodeForVolts(*value);
    const std::vector<std::uint8_t> codes = readPanel(w_).offsetCodes;
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
      actionProblem(action + effect + ", but the offset readout shows " +
                    inQuotes(shown(controls_.Image7)) + " with the slider at " +
                    std::to_string(controls_.TrackBar6->value()) + ", not offset code " +
                    std::to_string(code));
    }
  } else if (shown(controls_.Image7) != before) {
    actionProblem(action + effect + " is no number, but the readout went from " + inQuotes(before) +
                  " to " + inQuotes(shown(controls_.Image7)));
  }
  return action;
}

std::string ActionDriver::sweepFrequencyText() {
  const std::uint32_t kind = below(20);
  // Half of the draws spread evenly over the decades from 1 to about 19950, with two or three
  // significant digits. The fixed texts below lie on or beyond the field's limits.
  if (kind < 10) return shortNumber(std::pow(10.0L, unit() * 4.3L), 2 + below(2));
  if (kind < 12) return "0.5";
  if (kind < 13) return "0";
  if (kind < 15) return "2000000";
  if (kind < 16) return "-5";
  if (kind < 17) return "1000000";
  return invalidText();
}

std::string ActionDriver::sweepTimeText() {
  const std::uint32_t kind = below(20);
  // Half of the draws are whole seconds from 1 to 60; "0" and "200000" below fall outside the
  // accepted 1 to 100000.
  if (kind < 10) return std::to_string(1 + below(60));
  if (kind < 12) return "2.5";
  if (kind < 13) return "0";
  if (kind < 14) return "200000";
  if (kind < 17) return "10";
  return invalidText();
}

std::optional<std::string> ActionDriver::typeSweepField() {
  const struct {
    QLineEdit* edit;
    const char* name;
    bool time;
  } fields[] = {{controls_.Edit3, "sweep start", false},
                {controls_.Edit4, "sweep stop", false},
                {controls_.Edit9, "sweep time", true}};
  const auto& field = fields[below(std::size(fields))];
  if (!reachable(field.edit) || !field.edit->isEnabled()) return std::nullopt;
  const std::string typed = field.time ? sweepTimeText() : sweepFrequencyText();
  // Typing nothing over the selection leaves the text as it was.
  const std::string meant = typed.empty() ? field.edit->text().toStdString() : typed;
  click(field.edit);
  // Selecting the old text first makes the typed characters replace it rather than join it.
  QTest::keyClick(field.edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field.edit, QString::fromStdString(typed));
  // Read before Enter, which may rewrite the field to a limited value.
  const std::string box = field.edit->text().toStdString();
  QTest::keyClick(field.edit, Qt::Key_Return);
  const std::string action = "select all in the " + std::string(field.name) + " field, type " +
                             inQuotes(typed) + ", Enter";
  const long double expected =
      sweepFieldAfterEnter(meant, field.time ? kSweepTimeLimit : kSweepFrequencyLimit);
  const std::string now = field.edit->text().toStdString();
  const std::optional<long double> value = readNumberText(now);
  // The box must have held the text exactly as typed, and the field must afterwards hold the
  // expected number. The tolerance grows with the value: at 100000 it is 1e-7.
  if (box != meant || !value || std::fabs(*value - expected) > 1e-12L * std::max(1.0L, expected)) {
    actionProblem(action + " (the box held " + inQuotes(box) + " at Enter), but the field shows " +
                  inQuotes(now) + ", not " + shortNumber(expected, 15));
  }
  return action;
}

// Has no check of its own; the choice becomes part of the panel view through the Log button.
std::optional<std::string> ActionDriver::clickLinLog() {
  QRadioButton* button = below(2) == 0 ? controls_.Lin : controls_.Log;
  if (!reachable(button) || !button->isEnabled()) return std::nullopt;
  click(button);
  return "click " + button->text().toStdString();
}

std::optional<std::string> ActionDriver::clickSweepButton() {
  QPushButton* button = below(2) == 0 ? controls_.StartSweep : controls_.StopSweep;
  if (!reachable(button) || !button->isEnabled()) return std::nullopt;
  click(button);
  std::string action = "click " + button->text().toStdString();
  // Only a checkable button has a state worth naming after the click.
  if (button->isCheckable()) action += button->isChecked() ? " (pressed)" : " (released)";
  return action;
}

std::int32_t ActionDriver::remoteMillihertz() {
  static const std::int32_t kEdgeValues[] = {
      0,       1,        10,        49,         50,         499,      500,      4999,
      5000,    50000,    500000,    4999999,    5000000,    7000000,  50000000, 70000000,
      1000000, 99999999, 100000000, 1000000000, 2000000000, INT32_MAX};
  // One draw in six takes a value from the list, whose top is the largest the 32-bit slot can
  // hold.
  if (below(6) == 0) return kEdgeValues[below(std::size(kEdgeValues))];
  // Spread evenly over the decades from 1 mHz to 2 GHz, two significant digits.
  const long double value = std::pow(10.0L, unit() * 9.3L);
  // The scale puts the second significant digit at the units place: for 12345 it is 1000, and the
  // result is 12000. Below 10 the scale is 0.1, and the cast then drops the decimal: 3.7 becomes
  // 3.
  const long double scale = std::pow(10.0L, std::floor(std::log10(value)) - 1);
  const long double rounded = std::max(1.0L, std::round(value / scale) * scale);
  // Capped before the cast, because converting a value beyond the 32-bit range would be undefined.
  return static_cast<std::int32_t>(std::min<long double>(rounded, INT32_MAX));
}

std::string ActionDriver::remoteFunction() {
  // Indexed by the function code, which runs from 1 to 4 here; the empty first entry keeps index
  // and code equal.
  static const char* const kNames[] = {"", "sine", "square", "triangle", "sweep"};
  static const std::int32_t kOrdinaryControl[] = {1, 7, 100, 222, 224};
  static const std::int32_t kSweepTimes[] = {0, 500, 1000, 2500, 10000, 60000, 200000000};
  const std::int32_t function = 1 + static_cast<std::int32_t>(below(4));
  const std::int32_t millihertz = remoteMillihertz();
  // One draw in ten is a multiple of 100 up to 12000 mV, which passes the 10000 mV that ends the
  // ordinary draws.
  const std::int32_t millivolts = below(10) == 0 ? 100 * static_cast<std::int32_t>(below(121))
                                                 : static_cast<std::int32_t>(below(10001));
  const std::int32_t offset = static_cast<std::int32_t>(below(5201)) - 2600;
  const std::uint32_t controlKind = below(100);
  // Out of 100 draws, 70 give control 0, 18 output off, 6 hold and 6 another word. The 5 in the
  // last draw must match the length of kOrdinaryControl.
  const std::int32_t control = controlKind < 70   ? 0
                               : controlKind < 88 ? remote_slots::kOutputOffControlWord
                               : controlKind < 94 ? remote_slots::kHoldControlWord
                                                  : kOrdinaryControl[below(5)];
  SharedBlock& block = bench_.remoteSlots();
  block.set(remote_slots::kFunction, function);
  block.set(remote_slots::kFrequency, millihertz);
  block.set(remote_slots::kAmplitude, millivolts);
  block.set(remote_slots::kOffset, offset);
  block.set(remote_slots::kControl, control);
  std::string action = "remote " + std::string(kNames[function]) + ": " +
                       std::to_string(millihertz) + " mHz, " + std::to_string(millivolts) +
                       " mV, offset " + std::to_string(offset) + " mV, control " +
                       std::to_string(control);
  // Only a sweep writes the stop and time slots; other functions leave there whatever an earlier
  // command wrote.
  if (function == remote_slots::kSweepFunction) {
    const std::int32_t stop = remoteMillihertz();
    const std::int32_t milliseconds = below(3) == 0 ? kSweepTimes[below(std::size(kSweepTimes))]
                                                    : 1 + static_cast<std::int32_t>(below(120000));
    block.set(remote_slots::kSweepStop, stop);
    block.set(remote_slots::kSweepTime, milliseconds);
    action +=
        ", stop " + std::to_string(stop) + " mHz, time " + std::to_string(milliseconds) + " ms";
  }
  // The poll comes after the last slot is written, so the handler meets a complete command and not
  // a mix with the previous one.
  bench_.poll();
  return action + "; one poll";
}

std::string ActionDriver::remoteDirect() {
  const std::int32_t millihertz = remoteMillihertz();
  const std::int32_t millivolts = static_cast<std::int32_t>(below(10001));
  const std::int32_t offset = static_cast<std::int32_t>(below(5201)) - 2600;
  SharedBlock& block = bench_.remoteSlots();
  // Function 0 sets this command apart from remoteFunction(). The control and sweep slots are not
  // written, so they keep what they held.
  block.set(remote_slots::kFunction, 0);
  block.set(remote_slots::kFrequency, millihertz);
  block.set(remote_slots::kAmplitude, millivolts);
  block.set(remote_slots::kOffset, offset);
  bench_.poll();
  return "remote direct: " + std::to_string(millihertz) + " mHz, " + std::to_string(millivolts) +
         " mV, offset " + std::to_string(offset) + " mV; one poll";
}

}  // namespace fgx01

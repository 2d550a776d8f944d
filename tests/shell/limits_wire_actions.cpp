/*
 * Performs one randomly drawn action per step(), on the main window or over its remote ways in,
 * and returns a sentence saying what was done. step() picks a kind by weight; an action whose
 * control is covered or disabled gives nothing, and another is drawn. Numbers come from random_
 * through below(), so the seed given to the constructor steers the run. Where a slider move skips
 * bench_.settle(), the next action meets a change that may still be under way.
 */
#include "limits_wire_actions.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "remote/remote_slots.h"
#include "remote/shared_block.h"
#include "settings/preset_store.h"
#include "shell/preset_menu.h"
#include "widgets/image_widget.h"
#include "windows/tform900.h"

namespace fgx01 {

namespace {

// The highest frequency drawn, in hertz: the top of the 1 MHz range.
constexpr int kHighestHertz = 1000000;
// Slots 1 to 3 are drawn. savePreset() is called for the slot before each recall, so a recall is
// not meant to rely on an earlier step.
constexpr int kPresetSlotsUsed = 3;
constexpr int kStepWaitMs = 3000;

// Bench ranges a user sets: a 3.3 V logic input, a 5 V one, a small sensor, one side only.
constexpr struct {
  double low;
  double high;
} kBenchLimits[] = {{0, 3.3}, {0, 5}, {-1, 1}, {-0.1, 0.1}, {-5, 0}, {1.5, 2.5}, {-7.5, 7.5}};

// Fills consecutive slots, so callers rely on the frequency, level and offset slots lying right
// after the function slot.
void setSlots(SharedBlock& block, std::size_t first, std::initializer_list<std::int32_t> values) {
  std::size_t slot = first;
  for (std::int32_t value : values) block.set(slot++, value);
}

// The sign is written apart because integer division loses it: -5 / 100 is 0, yet the text must be
// "-0.05".
std::string centsText(int cents) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%d.%02d", cents < 0 ? "-" : "", std::abs(cents) / 100,
                std::abs(cents) % 100);
  return text;
}

// A kind below 7 takes a row of kBenchLimits and ignores the two drawn values; a larger one turns
// those into volts, 330 into 3.3.
OutputLimits drawnLimits(std::uint32_t kind, int lowCents, int highCents) {
  OutputLimits limits;
  limits.enabled = true;
  if (kind < std::size(kBenchLimits)) {
    limits.low = kBenchLimits[kind].low;
    limits.high = kBenchLimits[kind].high;
    return limits;
  }
  limits.low = lowCents / 100.0;
  limits.high = highCents / 100.0;
  return limits;
}

}  // namespace

// controls_ is built from w_, so w_ has to be declared before it: members are initialised in the
// order of their declaration, whatever this list says.
LimitsDriver::LimitsDriver(LimitsBench& bench, std::uint64_t seed)
    : bench_(bench), w_(bench.window()), controls_(w_), random_(seed) {}

std::uint32_t LimitsDriver::below(std::uint32_t n) {
  return static_cast<std::uint32_t>(random_() % n);
}

// Both ends can come up: cents(-300, 300) draws one of 601 values, "-3.00" to "3.00".
std::string LimitsDriver::cents(int low, int high) {
  return centsText(low + static_cast<int>(below(static_cast<std::uint32_t>(high - low + 1))));
}

std::int32_t LimitsDriver::millihertz() {
  // One to seven digits of hertz, then the millihertz.
  const std::uint32_t digits = 1 + below(7);
  // Drawing the number of digits first keeps low frequencies frequent: 3 digits give 1 to 1000 Hz.
  // The top is capped at 1 MHz, so the largest result is 1000000999, which fits a signed 32-bit
  // value.
  std::uint32_t top = 1;
  for (std::uint32_t i = 0; i < digits; ++i) top *= 10;
  const std::uint32_t hertz = 1 + below(std::min<std::uint32_t>(top, kHighestHertz));
  return static_cast<std::int32_t>(hertz * 1000 + below(1000));
}

std::string LimitsDriver::step() {
  // The position of a weight is the case number below, the last one going to default, so both
  // lists have to change together.
  constexpr std::uint32_t kWeights[] = {6, 6, 5, 5, 4, 6, 3, 3, 3, 3, 2, 2, 6, 8, 7, 3};
  std::uint32_t total = 0;
  for (std::uint32_t weight : kWeights) total += weight;
  // Repeats until something was done. Cases 7 to 15 return at once and hold 37 of the 72 shares of
  // weight, so covered controls are not likely to hold the loop for long.
  for (;;) {
    // Weights are subtracted until pick falls inside one: 13 - 6 - 6 leaves 1, less than 5, so
    // kind is 2. As pick is below the total, kind stays within the table.
    std::uint32_t pick = below(total);
    std::size_t kind = 0;
    while (pick >= kWeights[kind]) pick -= kWeights[kind++];
    std::optional<std::string> done;
    switch (kind) {
      case 0:
        done = moveSlider(controls_.TrackBar7, "amplitude slider");
        break;
      case 1:
        done = moveSlider(controls_.TrackBar6, "offset slider");
        break;
      case 2:
        done = typeInto(controls_.Image8, controls_.Edit7, false, cents(10, 1200), "amplitude");
        break;
      case 3:
        done = typeInto(controls_.Image7, controls_.Edit6, true, cents(-300, 300), "offset");
        break;
      case 4:
        done = typeInto(controls_.Image2, controls_.Edit8, false, cents(5, 400), "RMS");
        break;
      case 5:
        done = clickWaveform();
        break;
      case 6:
        done = clickRange();
        break;
      case 7:
        return fineTune();
      case 8:
        return recallFromMenu();
      case 9:
        return recallFromMailbox();
      case 10:
        return runSequence();
      case 11:
        return remoteLibrary();
      case 12:
        return remoteCommand();
      case 13:
        return scpiCommand();
      case 14:
        return switchLimitsOn();
      default:
        return switchLimitsOff();
    }
    if (done) return *done;
  }
}

bool LimitsDriver::reachable(QWidget* widget) {
  if (!widget->isVisible()) return false;
  // isVisible() stays true for a widget under another one, so the centre is tested for what lies
  // on top there; that may be the widget itself or a child of it.
  QWidget* top = w_.childAt(widget->mapTo(&w_, widget->rect().center()));
  return top == widget || (top != nullptr && widget->isAncestorOf(top));
}

std::optional<std::string> LimitsDriver::moveSlider(QSlider* slider, const char* name) {
  if (!reachable(slider) || !slider->isEnabled()) return std::nullopt;
  // One draw in six goes to each end, which an even draw over the positions would seldom hit.
  const std::uint32_t end = below(6);
  const int to = end == 0   ? slider->minimum()
                 : end == 1 ? slider->maximum()
                            : slider->minimum() + static_cast<int>(below(static_cast<std::uint32_t>(
                                                      slider->maximum() - slider->minimum() + 1)));
  // A drag passes a position on its way.
  if (below(2) == 0) slider->setValue((slider->value() + to) / 2);
  slider->setValue(to);
  const bool wait = below(3) != 0;
  if (wait) bench_.settle();
  return std::string("move the ") + name + " to " + std::to_string(to) +
         (wait ? ", then wait" : ", no wait");
}

std::optional<std::string> LimitsDriver::typeInto(QWidget* readout, QLineEdit* editor,
                                                  bool clickEditor, const std::string& text,
                                                  const char* name) {
  if (!reachable(readout)) return std::nullopt;
  QTest::mouseClick(readout, Qt::LeftButton);
  // The click has already happened, so it is reported as a step. Giving nullopt would make step()
  // draw again and leave the click out of the account.
  if (!editor->isVisible()) return std::string("click the ") + name + " readout: no editor opens";
  if (clickEditor) QTest::mouseClick(editor, Qt::LeftButton);
  editor->selectAll();
  QTest::keyClicks(editor, QString::fromStdString(text));
  QTest::keyClick(editor, Qt::Key_Return);
  bench_.settle();
  return "type \"" + text + "\" into the " + name + " entry";
}

std::optional<std::string> LimitsDriver::clickWaveform() {
  const std::pair<QToolButton*, const char*> buttons[] = {{controls_.GrSpeedButton11, "Sine"},
                                                          {controls_.GrSpeedButton12, "Sqr"},
                                                          {controls_.GrSpeedButton13, "Tri"},
                                                          {controls_.GrSpeedButton14, "Sweep"}};
  const auto& [button, name] = buttons[below(std::size(buttons))];
  if (!reachable(button)) return std::nullopt;
  QTest::mouseClick(button, Qt::LeftButton);
  bench_.settle();
  // isChecked() is read after settling, so the text tells whether the click left the button down
  // or up.
  return std::string("click ") + name + (button->isChecked() ? " (down)" : " (up)");
}

std::optional<std::string> LimitsDriver::clickRange() {
  // Not 1M: see the class comment.
  const std::pair<QToolButton*, const char*> buttons[] = {{controls_.GrSpeedButton4, "100k"},
                                                          {controls_.GrSpeedButton5, "10k"},
                                                          {controls_.GrSpeedButton6, "1kHz"},
                                                          {controls_.GrSpeedButton7, "100Hz"},
                                                          {controls_.GrSpeedButton8, "10Hz"}};
  const auto& [button, name] = buttons[below(std::size(buttons))];
  if (!reachable(button) || !button->isEnabled()) return std::nullopt;
  QTest::mouseClick(button, Qt::LeftButton);
  bench_.settle();
  return std::string("click range ") + name;
}

std::string LimitsDriver::fineTune() {
  // The gains take any position: the decoding of the amplitude byte searches over the set
  // values with the gain in force. The offset trim stays at 10, where the offset byte is the
  // offset code itself; below it two codes can share a byte.
  static const char* const kNames[] = {"sine and triangle gain", "square gain", "offset trim"};
  const int which = static_cast<int>(below(3));
  const int position = which == 2 ? 10 : static_cast<int>(below(11));
  bench_.applyTrim(which, position);
  bench_.settle();
  return std::string("Fine Tune: apply the ") + kNames[which] + " at " + std::to_string(position);
}

// Writes a drawn preset straight into the store's file, not through the panel, so a recall has to
// fetch it from there. A failed save shows in the returned text and does not stop the run.
std::string LimitsDriver::savePreset(int slot) {
  static const int kWaveforms[] = {0, 1, 2, 3, 6};
  PanelPreset preset;
  preset.name = "drawn";
  preset.waveform = kWaveforms[below(std::size(kWaveforms))];
  preset.rangeCode = 3 + static_cast<int>(below(5));
  preset.frequency = 1 + below(999);
  preset.amplitude = (10 + below(991)) / 100.0;
  preset.offsetCode = static_cast<int>(below(256));
  preset.sweepStart = "100";
  preset.sweepStop = "5000";
  preset.sweepTime = "10";
  const Result<void> saved = PresetStore(bench_.presetsPath()).save(slot, preset);
  char text[160];
  std::snprintf(
      text, sizeof text, "preset %d (waveform %d, range %d, %g, %.2f Vpp, offset code %d)", slot,
      preset.waveform, preset.rangeCode, preset.frequency, preset.amplitude, preset.offsetCode);
  return saved ? std::string(text) : std::string(text) + " not saved: " + saved.reason();
}

std::string LimitsDriver::recallFromMenu() {
  const int slot = 1 + static_cast<int>(below(kPresetSlotsUsed));
  const std::string preset = savePreset(slot);
  auto* menu = w_.findChild<PresetMenu*>();
  // Opening the menu reads the file, as for a user.
  menu->Presets->popup(w_.mapToGlobal(QPoint(0, 0)));
  menu->Presets->hide();
  // Slots count from 1 and the items from 0, so slot 3 is RecallItems[2].
  menu->RecallItems[static_cast<std::size_t>(slot - 1)]->trigger();
  bench_.settle();
  return "recall " + preset + " from the Presets menu";
}

std::string LimitsDriver::recallFromMailbox() {
  namespace rs = remote_slots;
  const int slot = 1 + static_cast<int>(below(kPresetSlotsUsed));
  const std::string preset = savePreset(slot);
  SharedBlock& mailbox = bench_.mailbox();
  // Cleared so that the result read at the end is not one left from an earlier recall.
  mailbox.set(rs::kPresetResult, 0);
  mailbox.set(rs::kArgument, slot);
  // Written after the argument, so a poll that finds the command finds its slot number too.
  mailbox.set(rs::kCommand, rs::kPresetRecallCommand);
  bench_.pollMailbox();
  bench_.settle();
  return "recall " + preset + " through the mailbox: result " +
         std::to_string(mailbox.get(rs::kPresetResult));
}

std::string LimitsDriver::runSequence() {
  TForm900& sequence = w_.waveSequence();
  sequence.show();
  const int rows = 1 + static_cast<int>(below(3));
  QString table;
  for (int row = 0; row < rows; ++row) {
    // One row of tab-separated columns, such as 2, 2500, -0.75, 3.20, 10: a number from 1 to 3,
    // hertz, a value from -2.50 to 2.50, one from 0.10 to 10.00, and a fixed 10.
    table += QString::fromStdString(std::to_string(1 + below(3)) + "\t" +
                                    std::to_string(1 + below(kHighestHertz)) + "\t" +
                                    cents(-250, 250) + "\t" + cents(10, 1000) + "\t10\n");
  }
  sequence.Memo1->setPlainText(table + "\n");
  QTest::mouseClick(sequence.Button1, Qt::LeftButton);
  // Waits until the first line was taken or the run is already over. A timeout is no failure here:
  // the result is dropped, and the ticks below follow unless the sequence is idle.
  static_cast<void>(QTest::qWaitFor(
      [&sequence] { return sequence.SequenceLineIndex > 0 || sequence.idle(); }, kStepWaitMs));
  // The next steps at once, as if each step's time had passed, until the table ends the run.
  for (int tick = 0; tick < rows && !sequence.idle(); ++tick) sequence.Timer1Timer();
  bench_.settle();
  std::string action = "run Wave Sequence:";
  for (const QString& line : table.split('\n', Qt::SkipEmptyParts)) {
    action += " [" + QString(line).replace('\t', ' ').toStdString() + "]";
  }
  return action;
}

std::string LimitsDriver::remoteLibrary() {
  namespace rs = remote_slots;
  const std::string name = LimitsBench::kLibraryFile;
  SharedBlock& block = bench_.remoteSlots();
  block.set(rs::kNameLength, static_cast<std::int32_t>(name.size()));
  for (std::size_t i = 0; i < name.size(); ++i) {
    // One character per slot; the cast keeps a character above 127 from becoming negative where
    // char is signed.
    block.set(rs::kNameStart + i, static_cast<unsigned char>(name[i]));
  }
  const std::int32_t hertz = millihertz();
  const std::int32_t millivolts = static_cast<std::int32_t>(200 + below(7801));
  const std::int32_t offset = static_cast<std::int32_t>(below(5001)) - 2500;
  setSlots(block, rs::kFunction, {rs::kLibraryFunction, hertz, millivolts, offset});
  // Set back to 0, since remoteCommand() may have left the output-off word in this slot.
  block.set(rs::kControl, 0);
  bench_.pollRemote();
  bench_.settle();
  return "remote library " + name + ": " + std::to_string(hertz) + " mHz, " +
         std::to_string(millivolts) + " mV, offset " + std::to_string(offset) + " mV";
}

std::string LimitsDriver::remoteCommand() {
  namespace rs = remote_slots;
  SharedBlock& block = bench_.remoteSlots();
  // 0 is the direct setting, 1..3 the waveforms, 4 a sweep.
  const std::int32_t function = static_cast<std::int32_t>(below(5));
  const std::int32_t hertz = millihertz();
  const std::int32_t millivolts = static_cast<std::int32_t>(below(10001));
  const std::int32_t offset = static_cast<std::int32_t>(below(5201)) - 2600;
  const std::int32_t control = below(5) == 0 ? rs::kOutputOffControlWord : 0;
  setSlots(block, rs::kFunction, {function, hertz, millivolts, offset});
  block.set(rs::kControl, control);
  std::string action = "remote function " + std::to_string(function) + ": " +
                       std::to_string(hertz) + " mHz, " + std::to_string(millivolts) +
                       " mV, offset " + std::to_string(offset) + " mV, control " +
                       std::to_string(control);
  // The stop and time slots are written for a sweep alone. The stop is drawn without regard to the
  // start, so it can lie below it.
  if (function == rs::kSweepFunction) {
    const std::int32_t stop = millihertz();
    block.set(rs::kSweepStop, stop);
    block.set(rs::kSweepTime, 10000);
    action += ", stop " + std::to_string(stop) + " mHz";
  }
  bench_.pollRemote();
  bench_.settle();
  return action;
}

std::string LimitsDriver::scpiCommand() {
  static const char* const kShapes[] = {"SIN", "SQU", "TRI"};
  std::string line;
  switch (below(5)) {
    case 0:
      line = "VOLT " + cents(10, 1200);
      break;
    case 1:
      line = "VOLT:OFFS " + cents(-300, 300);
      break;
    case 2:
      line = std::string("APPL:") + kShapes[below(3)] + " " +
             std::to_string(1 + below(kHighestHertz)) + "," + cents(10, 1200) + "," +
             cents(-300, 300);
      break;
    // High and low are drawn and sent singly, so a high level can be asked for that lies below the
    // low one.
    case 3:
      line = "VOLT:HIGH " + cents(-750, 750);
      break;
    default:
      line = "VOLT:LOW " + cents(-750, 750);
      break;
  }
  const bool answered = bench_.scpi(line);
  bench_.settle();
  return "SCPI " + line + (answered ? "" : " (no *OPC? answer)");
}

std::string LimitsDriver::switchLimitsOn() {
  const std::uint32_t kind = below(2 * std::size(kBenchLimits));
  // Any limits checkLimits() takes that leave an offset code with room for the least amplitude:
  // the low limit at most 2.40 V, the high at least -2.40 V, and 0.20 V or more between them.
  const int low = -750 + static_cast<int>(below(991));
  // With low at -7.50 V the high limit starts at -2.40 V; with low at 2.40 V it starts at 2.60 V.
  // The span up to 7.50 V is therefore never empty.
  const int lowestHigh = std::max(low + 20, -240);
  const int high =
      lowestHigh + static_cast<int>(below(static_cast<std::uint32_t>(750 - lowestHigh + 1)));
  const OutputLimits limits = drawnLimits(kind, low, high);
  const bool wasOn = bench_.limits().enabled;
  bench_.switchLimits(limits);
  bench_.settle();
  return std::string(wasOn ? "change" : "switch on") + " the limits: low " +
         limitVoltsText(limits.low) + ", high " + limitVoltsText(limits.high);
}

std::string LimitsDriver::switchLimitsOff() {
  // Starts from the limits in force, so the low and high values go along unchanged and just the
  // flag turns.
  OutputLimits limits = bench_.limits();
  limits.enabled = false;
  bench_.switchLimits(limits);
  bench_.settle();
  return "switch the limits off";
}

}  // namespace fgx01

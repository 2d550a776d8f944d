/*
 * Logs calls as text and keeps an input string and an output buffer per open link, all under one
 * mutex so that one thread can inspect what another causes. note() locks that mutex itself, so the
 * methods call it before taking their own lock; the other order would deadlock. Writing, reading
 * and clearing need an open link, since at() throws for an unknown one.
 */
#include "recording_device.h"

#include <algorithm>

using fgx01::Vxi11Error;

Vxi11Error RecordingDevice::openLink(Link link) {
  note("open " + std::to_string(link));
  const std::lock_guard lock(mutex_);
  // A refused link gets no state, though the attempt has already been noted.
  if (openAnswer == Vxi11Error::none) links_[link];
  return openAnswer;
}

Vxi11Error RecordingDevice::write(Link link, std::string_view bytes, bool end) {
  note("write " + std::to_string(link) + " " + std::string(bytes) + (end ? " end" : ""));
  const std::lock_guard lock(mutex_);
  LinkState& state = links_.at(link);
  state.input += bytes;
  // Parts gather until the end flag: "FREQ 1" and then "000\n" with end give one response,
  // "re:FREQ 1000\n".
  if (end) {
    state.output.put("re:" + state.input);
    state.input.clear();
  }
  return Vxi11Error::none;
}

fgx01::Vxi11Read RecordingDevice::read(Link link, std::size_t maxSize) {
  note("read " + std::to_string(link) + " " + std::to_string(maxSize));
  const std::lock_guard lock(mutex_);
  return links_.at(link).output.take(maxSize);
}

std::uint8_t RecordingDevice::statusByte(Link link) {
  note("stb " + std::to_string(link));
  return statusAnswer;
}

void RecordingDevice::clear(Link link) {
  note("clear " + std::to_string(link));
  const std::lock_guard lock(mutex_);
  LinkState& state = links_.at(link);
  state.input.clear();
  state.output.clear();
}

void RecordingDevice::closeLink(Link link) {
  note("close " + std::to_string(link));
  const std::lock_guard lock(mutex_);
  links_.erase(link);
}

std::vector<std::string> RecordingDevice::calls() const {
  const std::lock_guard lock(mutex_);
  return calls_;
}

bool RecordingDevice::waitForCall(const std::string& call) const {
  std::unique_lock lock(mutex_);
  // The condition is tested before any waiting, so a call noted earlier returns true at once.
  return noted_.wait_for(lock, std::chrono::seconds(2), [&] {
    return std::find(calls_.begin(), calls_.end(), call) != calls_.end();
  });
}

std::vector<RecordingDevice::Link> RecordingDevice::openLinks() const {
  const std::lock_guard lock(mutex_);
  std::vector<Link> open;
  for (const auto& entry : links_) open.push_back(entry.first);
  return open;
}

void RecordingDevice::note(std::string call) {
  {
    const std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  // Notifying after the lock is released lets a woken waiter take the mutex straight away.
  noted_.notify_all();
}

/*
 * Hands out link numbers and remembers which connection each was opened over; owns checks a link
 * against that connection. A link that ends is erased from the map before the device is told to
 * drop its state.
 */
#include "vxi11/vxi11_links.h"

#include <limits>

namespace fgx01 {

Vxi11Links::Opened Vxi11Links::open(Connection connection, std::string_view deviceName) {
  if (deviceName != "inst0") return {Vxi11Error::deviceNotAccessible, 0};
  const auto following = [](Vxi11Device::Link link) {
    return link == std::numeric_limits<Vxi11Device::Link>::max() ? 1 : link + 1;
  };
  // Numbers are not reused while a link holds them, even after they wrap around.
  while (links_.count(next_) != 0) next_ = following(next_);
  const Vxi11Device::Link link = next_;
  next_ = following(next_);
  // The device may refuse the link. Only an accepted one enters the map, so closeLink is never
  // called for a refused one.
  if (const Vxi11Error error = device_.openLink(link); error != Vxi11Error::none) {
    return {error, 0};
  }
  links_.emplace(link, connection);
  return {Vxi11Error::none, link};
}

bool Vxi11Links::owns(Connection connection, Vxi11Device::Link link) const {
  const auto found = links_.find(link);
  return found != links_.end() && found->second == connection;
}

Vxi11Error Vxi11Links::close(Connection connection, Vxi11Device::Link link) {
  if (!owns(connection, link)) return Vxi11Error::invalidLink;
  links_.erase(link);
  device_.closeLink(link);
  return Vxi11Error::none;
}

void Vxi11Links::closeConnection(Connection connection) {
  for (auto it = links_.begin(); it != links_.end();) {
    if (it->second != connection) {
      ++it;
      continue;
    }
    // The number is copied first, because erase destroys the entry it is read from and moves on to
    // the next one.
    const Vxi11Device::Link link = it->first;
    it = links_.erase(it);
    device_.closeLink(link);
  }
}

void Vxi11Links::closeAll() {
  while (!links_.empty()) {
    const Vxi11Device::Link link = links_.begin()->first;
    links_.erase(links_.begin());
    device_.closeLink(link);
  }
}

}  // namespace fgx01

#include <chrono>
#include <thread>

// Two threads that do nothing but wake every 10 ms and every 50 ms: the floor under any program
// that polls at those periods, whatever it does when it wakes.
int main() {
  const auto sleeper = [](std::chrono::milliseconds period) {
    for (;;) std::this_thread::sleep_for(period);
  };
  std::thread generatorPoll(sleeper, std::chrono::milliseconds(50));
  std::thread mailboxPoll(sleeper, std::chrono::milliseconds(10));
  generatorPoll.join();
  mailboxPoll.join();
}

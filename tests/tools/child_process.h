#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fgx01 {

// Programs started by the tests: each in a process group of its own, ended with SIGKILL when its
// object goes and, through the parent-death signal, when the test process itself dies.
namespace child_process {

constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

struct Options {
  std::map<std::string, std::optional<std::string>> environment;  // nullopt: removed
  bool asOtherUser = false;
  uid_t user = kOtherUser;  // the other user, when asOtherUser
  gid_t group = kOtherGroup;
  std::string output;  // stdout and stderr go here (a file), or to /dev/null
};

inline std::vector<std::string> environmentWith(const Options& options) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : options.environment) {
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

class Child {
 public:
  Child(const std::vector<std::string>& command, const Options& options) {
    const std::vector<std::string> environment = environmentWith(options);
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();
    const std::string output = options.output.empty() ? "/dev/null" : options.output;
    pid_ = ::fork();
    if (pid_ != 0) return;
    // The child: only async-signal-safe calls from here on.
    ::setpgid(0, 0);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(126);
    const uid_t user = options.user;
    const gid_t group = options.group;
    if (options.asOtherUser &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 ||
         ::setresuid(user, user, user) != 0)) {
      ::_exit(125);
    }
    // After the change of user, which clears it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(124);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ~Child() { kill(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }

  bool running() {
    if (!running_) return false;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      running_ = false;
      status_ = status;
    }
    return running_;
  }

  // Waits for the end; the wait status, or nullopt when it did not end in time.
  std::optional<int> wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (running()) {
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
  }

  void signal(int number) {
    if (running()) ::kill(pid_, number);
  }

  // Ends the whole process group at once, whatever it is doing.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    if (running_) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      status_ = status;
      running_ = false;
    }
  }

 private:
  pid_t pid_ = -1;
  bool running_ = true;
  int status_ = 0;
};

struct Result {
  int status = -1;  // the exit status; -1 when it did not end by itself in time
  std::string output;
};

inline std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a command to its end (at most limit), with its output.
inline Result run(const std::vector<std::string>& command, Options options, const std::string& log,
                  std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  ::unlink(log.c_str());
  options.output = log;
  Child child(command, options);
  Result result;
  const std::optional<int> status = child.wait(limit);
  child.kill();
  if (status && WIFEXITED(*status)) result.status = WEXITSTATUS(*status);
  result.output = fileText(log);
  return result;
}

}  // namespace child_process

}  // namespace fgx01

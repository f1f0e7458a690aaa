/*
 * Runs the dev server as a child process for as long as a DevServer object lives. The constructor
 * creates a temporary directory, starts the server there and learns its address from the output
 * file; the destructor stops the process before deleting the directory.
 */
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace bench {

// lumora-devserver on free loopback ports for one benchmark run.
class DevServer {
 public:
  DevServer() {
    std::string dir = (std::filesystem::temp_directory_path() / "lumora-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) throw std::runtime_error("no temp dir for the dev server");
    dataDir_ = dir;
    out_ = dataDir_ + "/out.txt";
    pid_ = fork();
    if (pid_ == 0) {
      FILE* f = fopen(out_.c_str(), "w");
      dup2(fileno(f), 1);
      dup2(fileno(f), 2);
      execl(LUMORA_DEVSERVER_PATH, "lumora-devserver", "--port", "0", "--data-dir", dataDir_.c_str(),
            "--quiet", nullptr);
      // Leaves the forked child at once if exec fails, without running the parent's exit handlers
      // or flushing its copied buffers.
      _exit(127);
    }
    // Polls up to 200 times, 50 ms apart, so about ten seconds. The prefix is 22 characters long,
    // and the rest of that line is the URL.
    for (int i = 0; i < 200 && url_.empty(); ++i) {
      std::ifstream in(out_);
      std::string line;
      while (std::getline(in, line))
        if (line.rfind("lumora-devserver main ", 0) == 0) url_ = line.substr(22);
      if (url_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (url_.empty()) throw std::runtime_error("dev server did not start");
  }
  ~DevServer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(dataDir_, ignored);
  }
  const std::string& Url() const { return url_; }

 private:
  pid_t pid_ = -1;
  std::string dataDir_, out_, url_;
};

}  // namespace bench

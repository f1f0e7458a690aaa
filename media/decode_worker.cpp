/*
 * Decodes pictures one at a time on a single background thread shared by the whole process.
 * SubmitDecode queues a job and keeps a reference for the caller; the thread fills in the result
 * and raises `done`. The mutex covers the queue and the quit flag, while a job's own fields pass
 * between threads through its atomics.
 */
#include "media/decode_worker.h"

#include <malloc.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace lumora {
namespace {

class Worker {
 public:
  // Waits for the job in progress; jobs still queued are dropped and their `done` stays false.
  ~Worker() {
    {
      std::lock_guard lock(mu_);
      quit_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void Submit(std::shared_ptr<DecodeJob> job) {
    {
      std::lock_guard lock(mu_);
      queue_.push_back(std::move(job));
      if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    cv_.notify_one();
  }

 private:
  void Run() {
    for (;;) {
      std::shared_ptr<DecodeJob> job;
      {
        std::unique_lock lock(mu_);
        cv_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        if (quit_) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      if (!job->cancelled) {
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(job->bytes.data()),
                                             job->bytes.size());
        job->result = engine::DecodeImage(bytes, job->maxSide);
        if (job->result.ok() && job->halve) {
          auto& img = job->result.image;
          const int w = img.width / 2, h = img.height / 2;
          // A 2000x1000 picture gets a longer side of 1000. One that is a single pixel wide or
          // high would halve to 0, so it is left alone.
          if (w > 0 && h > 0) img = engine::Downscale(std::move(img), std::max(w, h));
        }
      }
      std::string().swap(job->bytes);
      // Set last, since the owner reads `result` as soon as it sees this. Cancelled jobs get here
      // too, with no picture.
      job->done = true;
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<DecodeJob>> queue_;
  bool quit_ = false;
  std::thread thread_;
};

Worker& TheWorker() {
  static Worker worker;
  return worker;
}

}  // namespace

std::shared_ptr<DecodeJob> SubmitDecode(std::string bytes, int maxSide, bool halve) {
  auto job = std::make_shared<DecodeJob>();
  job->bytes = std::move(bytes);
  job->maxSide = maxSide;
  job->halve = halve;
  TheWorker().Submit(job);
  return job;
}

void TrimMemory() { malloc_trim(0); }

}  // namespace lumora

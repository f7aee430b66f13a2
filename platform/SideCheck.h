// Work run on a thread of its own beside the work it vouches for.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace plat {

// A check (or any work) run on a thread of its own beside the work it
// vouches for: told to give up and waited for whatever way its owner leaves.
class SideCheck {
 public:
  // check(giveUp) gives the verdict, looking at giveUp as it goes.
  explicit SideCheck(std::function<bool(const std::atomic<bool>&)> check)
      : check_(std::move(check)) {
    try {
      thread_ = std::thread([this] {
        try {
          verdict_ = check_(giveUp_);
        } catch (...) {
          raised_ = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      // Checked on the owner's thread when the verdict is asked for.
    }
  }
  ~SideCheck() {
    giveUp();
    if (thread_.joinable()) thread_.join();
  }
  SideCheck(const SideCheck&) = delete;
  SideCheck& operator=(const SideCheck&) = delete;

  void giveUp() noexcept { giveUp_ = true; }
  // The verdict once the check has ended (false when it gave up); without a
  // thread of its own the check runs here unless it was given up. What the
  // check raised is raised here.
  bool verdict() {
    if (thread_.joinable()) {
      thread_.join();
      if (raised_) std::rethrow_exception(std::exchange(raised_, nullptr));
      return verdict_;
    }
    return !giveUp_.load() && check_(giveUp_);
  }

 private:
  std::function<bool(const std::atomic<bool>&)> check_;
  std::atomic<bool> giveUp_{false};
  bool verdict_ = false;
  std::exception_ptr raised_;
  std::thread thread_;
};

}  // namespace plat

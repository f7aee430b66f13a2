// Chunks of work made on every core and taken in order on the calling
// thread: the shape of every pass over a large list that must give its
// results in list order (a report, a file written front to back).
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace plat {

// Runs make(k) for the chunks k = 0 .. count - 1 on every core and take(k)
// for each of them in order on this thread, at most a few chunks per core
// made ahead of their turn, so that what the made chunks hold stays small;
// on this thread alone when oneThread is set, on at most most threads when
// it is not 0.
// make gives false to give the whole work up; stop() is asked before each
// chunk is made. True when every chunk was made and taken. An exception of
// take, or of make (raised at that chunk's turn, or when the chunks before
// it were given up for it), ends the work and comes out of the call: a
// failure never passes for a stop. No thread outlives the call.
template <class Make, class Take, class Stop>
bool runInOrder(std::size_t count, Make make, Take take, Stop stop, bool oneThread = false,
                unsigned most = 0) {
  enum : int { kFree, kMade, kGivenUp };
  std::unique_ptr<std::atomic<int>[]> phase(new std::atomic<int>[count]);
  std::unique_ptr<std::exception_ptr[]> raised(new std::exception_ptr[count]);
  for (std::size_t k = 0; k < count; ++k) phase[k] = kFree;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> abandon{false};
  std::mutex m;
  std::condition_variable cv;
  std::size_t taken = 0;  // under m
  const unsigned cores = oneThread ? 1u
                         : most    ? most
                                   : std::max(1u, std::thread::hardware_concurrency());
  const std::size_t ahead = 4 * static_cast<std::size_t>(cores);

  auto makeOne = [&](std::size_t k) {
    bool made = false;
    try {
      made = !abandon.load() && !stop() && make(k);
    } catch (...) {
      raised[k] = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> g(m);
      if (!made) abandon = true;
      phase[k] = made ? kMade : kGivenUp;
    }
    cv.notify_all();
  };
  auto work = [&] {
    for (;;) {
      const std::size_t k = next.fetch_add(1);
      if (k >= count) return;
      {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return k < taken + ahead || abandon.load(); });
      }
      makeOne(k);
    }
  };
  std::vector<std::thread> helpers;
  struct Join {
    std::vector<std::thread>& helpers;
    std::atomic<bool>& abandon;
    std::mutex& m;
    std::condition_variable& cv;
    ~Join() { end(); }
    void end() {
      {
        std::lock_guard<std::mutex> g(m);
        abandon = true;
      }
      cv.notify_all();
      for (std::thread& t : helpers)
        if (t.joinable()) t.join();
    }
  } join{helpers, abandon, m, cv};
  try {
    for (unsigned i = 1; i < cores && i < count; ++i) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer helpers, or none: this thread makes what they leave.
  }
  for (std::size_t k = 0; k < count; ++k) {
    // This thread makes the chunks nobody has taken yet while it waits, as
    // far ahead as the helpers may (a chunk claimed must be made by its
    // claimer, so none is claimed beyond the bound).
    while (phase[k].load() == kFree) {
      std::size_t j = next.load();
      while (j < k + ahead && !next.compare_exchange_weak(j, j + 1)) {
      }
      if (j < k + ahead && j < count) {
        makeOne(j);
        continue;
      }
      std::unique_lock<std::mutex> g(m);
      cv.wait(g, [&] { return phase[k].load() != kFree; });
    }
    if (raised[k]) std::rethrow_exception(raised[k]);
    if (phase[k].load() != kMade) {
      // Given up: by its own make, by a stop, or because a later chunk gave
      // the work up or raised an exception first. Such an exception is the
      // failure of the whole work, not a stop: it comes out of the call.
      // Read once every helper has ended, since they write raised[].
      join.end();
      for (std::size_t j = k + 1; j < count; ++j)
        if (raised[j]) std::rethrow_exception(raised[j]);
      return false;
    }
    take(k);
    {
      std::lock_guard<std::mutex> g(m);
      taken = k + 1;
    }
    cv.notify_all();
  }
  return true;
}

// body(from, to) for the places [from, to) of a list of count, perChunk
// places a chunk, on every core (on this thread alone when oneThread is
// set); false after a stop.
template <class Body, class Stop>
bool inChunks(std::size_t count, std::size_t perChunk, Body body, Stop stop,
              bool oneThread = false) {
  return runInOrder((count + perChunk - 1) / perChunk,
                    [&](std::size_t k) {
                      body(k * perChunk, std::min(count, (k + 1) * perChunk));
                      return true;
                    },
                    [](std::size_t) {}, stop, oneThread);
}

}  // namespace plat

// The helpers that share a pass's work among the cores: chunks made on
// every core and taken in order, the things chunks are made into, a check on
// a thread of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/InOrder.h"
#include "platform/Pool.h"
#include "platform/SideCheck.h"
#include "support/Gate.h"

namespace {

bool noStop() {
  return false;
}

// Every chunk is made once and taken once, in order, whatever the threads,
// and never made far ahead of the chunks taken.
TEST(RunInOrder, TakesEveryChunkOnceInOrderAndMakesFewAhead) {
  struct Case {
    std::size_t count;
    bool oneThread;
    unsigned most;
  };
  const Case cases[] = {{0, false, 0},   {1, false, 0},    {7, false, 0}, {5000, false, 0},
                        {5000, true, 0}, {5000, false, 2}, {3, false, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.oneThread ? " one thread" : "") + " most " +
                 std::to_string(c.most));
    const unsigned cores = c.oneThread ? 1u
                           : c.most    ? c.most
                                       : std::max(1u, std::thread::hardware_concurrency());
    const std::size_t ahead = 4 * static_cast<std::size_t>(cores);
    std::vector<std::atomic<int>> made(c.count);
    std::atomic<std::size_t> takenSoFar{0};
    std::atomic<bool> tooFarAhead{false};
    std::vector<std::size_t> taken;
    std::mutex takeThreads;
    const std::thread::id caller = std::this_thread::get_id();
    bool takenElsewhere = false;
    const bool done = plat::runInOrder(
        c.count,
        [&](std::size_t k) {
          if (k >= takenSoFar.load() + ahead) tooFarAhead = true;
          ++made[k];
          return true;
        },
        [&](std::size_t k) {
          if (std::this_thread::get_id() != caller) takenElsewhere = true;
          if (made[k].load() != 1) ADD_FAILURE() << "chunk " << k << " taken before it was made";
          taken.push_back(k);
          takenSoFar = k + 1;
        },
        noStop, c.oneThread, c.most);
    EXPECT_TRUE(done);
    ASSERT_EQ(taken.size(), c.count);
    for (std::size_t k = 0; k < c.count; ++k) {
      EXPECT_EQ(taken[k], k);
      EXPECT_EQ(made[k].load(), 1);
    }
    EXPECT_FALSE(tooFarAhead.load());
    EXPECT_FALSE(takenElsewhere);
  }
}

// A chunk that gives the work up, a stop, or an exception ends the work:
// no chunk at or after it is taken, and an exception comes out of the call
// even when the chunks before it were given up for it (on many cores they
// are: the exception is the work's failure, not a stop). Repeated, since
// which chunks are made first depends on the threads.
TEST(RunInOrder, AGivenUpChunkAStopOrAnExceptionEndsTheWorkThere) {
  constexpr std::size_t kCount = 2000, kBad = 1234;
  enum class Way { GiveUp, Stop, MakeThrows, TakeThrows };
  for (int round = 0; round < 10; ++round)
    for (const Way way : {Way::GiveUp, Way::Stop, Way::MakeThrows, Way::TakeThrows}) {
      SCOPED_TRACE(static_cast<int>(way));
      std::atomic<bool> stopping{false};
      std::vector<std::size_t> taken;
      auto make = [&](std::size_t k) {
        if (k == kBad && way == Way::GiveUp) return false;
        if (k == kBad && way == Way::MakeThrows) throw std::runtime_error("make");
        if (k == kBad && way == Way::Stop) stopping = true;
        return true;
      };
      auto take = [&](std::size_t k) {
        if (k == kBad && way == Way::TakeThrows) throw std::runtime_error("take");
        taken.push_back(k);
      };
      auto stop = [&] { return stopping.load(); };
      bool done = true;
      bool threw = false;
      try {
        done = plat::runInOrder(kCount, make, take, stop);
      } catch (const std::runtime_error&) {
        threw = true;
      }
      EXPECT_EQ(threw, way == Way::MakeThrows || way == Way::TakeThrows);
      if (!threw) EXPECT_FALSE(done);
      // The chunks made before the work was given up are taken, up to the
      // first not made; never the bad one or one after it (but for a stop:
      // the chunk that raised it was made, and so were those already past
      // their stop check).
      if (way == Way::TakeThrows) EXPECT_EQ(taken.size(), kBad);
      if (way != Way::Stop) EXPECT_LE(taken.size(), kBad);
      EXPECT_LT(taken.size(), kCount);
      for (std::size_t k = 0; k < taken.size(); ++k) ASSERT_EQ(taken[k], k);
    }
}

TEST(RunInOrder, InChunksCoversEveryPlaceOnceInRunsOfTheChunkSize) {
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{4096},
                                  std::size_t{4097}, std::size_t{100000}}) {
    SCOPED_TRACE(count);
    std::vector<std::atomic<int>> seen(count);
    std::atomic<bool> wrongRun{false};
    EXPECT_TRUE(plat::inChunks(
        count, 4096,
        [&](std::size_t from, std::size_t to) {
          if (from % 4096 != 0 || to - from > 4096 || (to - from < 4096 && to != count))
            wrongRun = true;
          for (std::size_t i = from; i < to; ++i) ++seen[i];
        },
        noStop));
    EXPECT_FALSE(wrongRun.load());
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(seen[i].load(), 1) << i;
  }
}

// A text given back keeps its room for the next chunk, and comes back
// empty; an empty pool gives a new one.
TEST(Pool, GivesBackTheRoomOfWhatWasGivenEmpty) {
  plat::Pool<plat::AnsiString> pool;
  plat::AnsiString text = pool.take();
  EXPECT_TRUE(text.empty());
  text.assign(100000, 'x');
  const char* room = text.data();
  const std::size_t capacity = text.capacity();
  pool.give(text);
  EXPECT_TRUE(text.empty());
  const plat::AnsiString again = pool.take();
  EXPECT_TRUE(again.empty());
  EXPECT_EQ(again.data(), room);
  EXPECT_EQ(again.capacity(), capacity);
  EXPECT_EQ(pool.take().capacity(), plat::AnsiString().capacity());
}

// The check runs beside its owner, sees the owner give up, and its verdict
// or its exception reaches the owner; an owner that leaves without asking
// waits for it.
TEST(SideCheck, TheVerdictTheGiveUpAndAnExceptionReachTheOwner) {
  EXPECT_TRUE(plat::SideCheck([](const std::atomic<bool>&) { return true; }).verdict());
  EXPECT_FALSE(plat::SideCheck([](const std::atomic<bool>&) { return false; }).verdict());

  plat::SideCheck raising([](const std::atomic<bool>&) -> bool { throw std::runtime_error("x"); });
  EXPECT_THROW(raising.verdict(), std::runtime_error);

  // Held at a gate until the owner has given up: the check sees it.
  testsupport::Gate gate;
  std::atomic<bool> sawGiveUp{false};
  {
    plat::SideCheck held([&](const std::atomic<bool>& giveUp) {
      gate.pass();
      sawGiveUp = giveUp.load();
      return true;
    });
    gate.waitReached();
    held.giveUp();
    gate.open();
    EXPECT_TRUE(held.verdict());
  }
  EXPECT_TRUE(sawGiveUp.load());

  // Left without a verdict: the destructor gives up and joins.
  std::atomic<bool> ended{false};
  {
    plat::SideCheck leftAlone([&](const std::atomic<bool>& giveUp) {
      while (!giveUp.load()) std::this_thread::yield();
      ended = true;
      return false;
    });
  }
  EXPECT_TRUE(ended.load());
}

}  // namespace

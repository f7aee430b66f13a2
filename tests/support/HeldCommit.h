// A run held right after it has put a file's outputs in place: the
// processes' commit hook waits at a gate there, so that a test asks for a
// stop that comes too late, however fast the worker goes. One at a time: the
// hook is the processes' one test seam for it.
#pragma once

#include <atomic>

#include "processing/bzProcessThread.h"
#include "support/Gate.h"

namespace testsupport {

class HeldCommit {
 public:
  // Holds the run at its commit number n (1 the first); the others pass.
  explicit HeldCommit(int n = 1) : n_(n) {
    current() = this;
    swde::bzProcessThread::setCommitHook(&HeldCommit::reached);
  }
  // A run still held goes on here: declared after the process (made before
  // its start), it goes before the process joins its worker.
  ~HeldCommit() {
    gate.open();
    swde::bzProcessThread::setCommitHook(nullptr);
    current() = nullptr;
  }
  HeldCommit(const HeldCommit&) = delete;
  HeldCommit& operator=(const HeldCommit&) = delete;

  // Commits the runs made so far.
  int commits() const { return seen_; }

  Gate gate;

 private:
  static HeldCommit*& current() {
    static HeldCommit* held = nullptr;
    return held;
  }
  static void reached(swde::bzProcessThread&) {
    HeldCommit* h = current();
    if (h && ++h->seen_ == h->n_) h->gate.pass();
  }

  const int n_;
  std::atomic<int> seen_{0};
};

}  // namespace testsupport

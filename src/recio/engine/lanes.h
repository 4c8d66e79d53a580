// Bulk output in two lanes. Output made of blocks that are laid out each on
// its own (the records of a float run, the lines of a table) is laid out and
// written on two cores, while the unit still receives it in order, one write
// after the other, as from one thread. This thread and a helper thread each
// take the next untaken block, lay it out into a ring of eight side buffers,
// and whichever of them is free hands the oldest laid-out block to the unit
// when its turn has come. So both threads share the laying out and the write
// calls (copying into the system's file cache costs about as much as a plain
// write of the output; one write call runs at a time, as a file takes one
// writer at a time anyway). A block waits in the ring until it is written; a
// thread that finds the ring full and no block to write waits. A failed
// write ends the run here, after the helper has stopped. Without memory for
// the side buffers or without a second thread, this thread lays out and
// writes every block itself.
//
// It also lets go of the old files of the rewrites completed before
// (take_old_files() in units.h): a thread of its own closes them, which
// frees them, while this output and what follows it go on. The unit table
// keeps that thread and waits for it at the next one or at the end.
//
//   write_in_lanes(unit, blocks, room, [&](std::size_t b, char* out) {
//     ... lay out block b in out[0..room) ...
//     return length;
//   });
//
// lay_out runs on both threads at once: it may read shared data, but must
// write nothing but `out`, touch no unit and throw nothing. room is at most
// 1 MiB, the size of a unit's buffer.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "recio/units.h"

namespace zark::engine {

// Closes the old files of completed rewrites on a thread that the unit table
// keeps; without a thread, here.
inline void let_go_of_old_files() {
  OldFiles old = take_old_files();
  if (old.count == 0) return;
  try {
    keep_closing_thread(std::jthread([old]() mutable { close_old_files(old); }));
  } catch (const std::system_error&) {
    close_old_files(old);
  } catch (const std::bad_alloc&) {
    close_old_files(old);
  }
}

template <typename LayOut>
void write_in_lanes(int unit, std::size_t blocks, std::size_t room, const LayOut& lay_out) {
  let_go_of_old_files();
  auto one_lane = [&] {
    for (std::size_t b = 0; b < blocks; ++b) output_commit(unit, lay_out(b, output_space(unit, room)));
  };
  constexpr std::size_t kSlots = 8;
  std::unique_ptr<char[]> side;
  if (blocks >= 2) {
    try {
      side = std::make_unique_for_overwrite<char[]>(kSlots * room);
    } catch (const std::bad_alloc&) {
    }
  }
  if (!side) return one_lane();

  // Block b goes through slot b % kSlots: it may be taken once block
  // b - kSlots is written.
  struct Ring {
    std::mutex m;
    std::condition_variable changed;
    std::size_t taken = 0;    // blocks 0..taken-1 have a thread
    std::size_t written = 0;  // blocks 0..written-1 are in the unit
    bool writing = false;     // a thread is handing block `written` to the unit
    std::array<bool, kSlots> ready{};
    std::array<std::size_t, kSlots> length{};
    std::exception_ptr failure;  // the first failed write
  } ring;

  // A thread's share, the same on both: write the next block when it is
  // laid out and no one writes, else lay out the next untaken block, else
  // wait for the other thread.
  auto work = [&] {
    std::unique_lock lock(ring.m);
    while (ring.written < blocks && !ring.failure) {
      const std::size_t next = ring.written % kSlots;
      if (!ring.writing && ring.ready[next]) {
        ring.writing = true;
        const std::size_t n = ring.length[next];
        lock.unlock();
        std::exception_ptr failure;
        try {
          output_bytes(unit, side.get() + next * room, n);
        } catch (...) {
          failure = std::current_exception();
        }
        lock.lock();
        ring.writing = false;
        ring.ready[next] = false;
        if (failure) {
          ring.failure = failure;
        } else {
          ++ring.written;
        }
        ring.changed.notify_all();
      } else if (ring.taken < blocks && ring.taken < ring.written + kSlots) {
        const std::size_t b = ring.taken++;
        const std::size_t slot = b % kSlots;
        lock.unlock();
        const std::size_t n = lay_out(b, side.get() + slot * room);
        lock.lock();
        ring.length[slot] = n;
        ring.ready[slot] = true;
        ring.changed.notify_all();
      } else {
        ring.changed.wait(lock);
      }
    }
  };

  {
    std::jthread helper;
    try {
      helper = std::jthread(work);
    } catch (const std::system_error&) {
      return one_lane();
    } catch (const std::bad_alloc&) {
      return one_lane();
    }
    work();
  }  // the helper has stopped
  if (ring.failure) std::rethrow_exception(ring.failure);
}

}  // namespace zark::engine

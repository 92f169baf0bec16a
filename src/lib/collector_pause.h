#pragma once
// Holds Python's cyclic garbage collector off while a conversion builds its result.
//
// Every container a conversion makes stays reachable from the result until the result is
// returned, so a collection in between can free nothing; yet the collector counts each new
// list and dict and, every few hundred, walks all the young objects. On large inputs those
// walks cost a sixth of the time. The collector is switched back on when the pause ends,
// unless the caller had switched it off already; the count of new objects is not lost, so the
// next allocation after the pause collects as it would have. Nothing the pause covers runs
// Python code, so no other thread can see the collector off.
#include "lib/py_ref.h"

namespace tarvik::py {

class CollectorPause {
 public:
  CollectorPause() noexcept : was_enabled_(PyGC_Disable() != 0) {}
  ~CollectorPause() {
    if (was_enabled_) PyGC_Enable();
  }
  CollectorPause(const CollectorPause&) = delete;
  CollectorPause& operator=(const CollectorPause&) = delete;

 private:
  bool was_enabled_;
};

}  // namespace tarvik::py

// The storage behind the cost hook: one function pointer, called for every piece of work.
//
// Reports are made per span inside long fills, so the no-hook path must stay a single test.
#include "platform/cost.h"

namespace lumo {

namespace {
WorkHook currentHook = nullptr;
}  // namespace

void SetWorkHook(WorkHook hook) {
  currentHook = hook;
}

void ReportWork(Work what, uint32_t count) {
  if (currentHook != nullptr) currentHook(what, count);
}

}  // namespace lumo

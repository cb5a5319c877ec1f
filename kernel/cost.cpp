// The storage behind the cost hook: one function pointer, called for every piece of work.
//
// Reports are made per span inside long fills, so the no-hook path must stay a single test; the
// kernel reads the pointer itself (kernel_state.h) rather than calling through ReportWork.
#include "kernel/cost.h"
#include "kernel/internal/kernel_state.h"

namespace lumo {

namespace kernel {
WorkHook workHook = nullptr;
void CallWorkHook(Work what, uint32_t count) {
  workHook(what, count);
}
}  // namespace kernel

void SetWorkHook(WorkHook hook) {
  kernel::workHook = hook;
}

void ReportWork(Work what, uint32_t count) {
  kernel::Report(what, count);
}

}  // namespace lumo

// The storage behind the work hook: one function pointer, called for every piece of work.
//
// Work is reported per span inside long fills, so a report with no hook installed must stay a
// single test; the kernel reads the pointer itself (kernel_state.h) rather than calling through
// ReportWork.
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

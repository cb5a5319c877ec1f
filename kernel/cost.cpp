// The storage behind the work hook: one function pointer and the meter that spares most reports
// the call.
//
// Work is reported per span inside long fills, so a report must stay an add and a compare; the
// kernel reads the meter itself (kernel_state.h) rather than calling through ReportWork.
#include "kernel/cost.h"
#include "kernel/internal/kernel_state.h"

namespace lumo {

namespace kernel {
constinit thread_local WorkHook workHook = nullptr;
constinit thread_local WorkMeter meter;
void CallWorkHook(Work what, uint32_t count) {
  if (workHook != nullptr) workHook(what, count);
}
void CallWorkHook(Work first, uint32_t firstCount, Work then, uint32_t thenCount) {
  CallWorkHook(first, firstCount);
  CallWorkHook(then, thenCount);
}
}  // namespace kernel

WorkMeter& TheWorkMeter() {
  return kernel::meter;
}

void SetWorkHook(WorkHook hook) {
  kernel::workHook = hook;
  kernel::meter.costNs.fill(0);
  kernel::meter.deadlineNs = hook == nullptr ? UINT64_MAX : 0;
}

WorkHook InstalledWorkHook() {
  return kernel::workHook;
}

void ReportWork(Work what, uint32_t count) {
  if (static_cast<size_t>(what) >= kWorkKinds) return;
  kernel::Report(what, count);
}

}  // namespace lumo

// Probes of the machine: the expanded-memory manager, the processor and the coprocessor.
#pragma once

#include <cstdint>
#include <string>

namespace lumo {

bool EmsDriverPresent();
uint16_t EmsPageCounts(uint16_t& total, uint16_t& free);
uint16_t ProcessorCode();
// Names the two processors (at most 18 characters each) and sets NoCoprocessor.
void DescribeProcessors(std::string& cpuName, std::string& fpuName);

}  // namespace lumo

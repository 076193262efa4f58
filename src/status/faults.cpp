#include "status/faults.h"

#include "status/status_table.h"

namespace qrvl {

void ReportFault(Faults& faults, int status, std::uint64_t offset) {
    ReportFault(faults, status, offset, RepairText(status));
}

void ReportFault(Faults& faults, int status, std::uint64_t offset, const char* message) {
    if (faults.count++ == 0) {
        faults.first = status;
        faults.firstOffset = offset;
        faults.firstMessage = message;
    }
}

void StoreFaults(qrvl_result& result, const Faults& faults) {
    const bool any = faults.count != 0;
    result.repairs = faults.count;
    result.first_fault = any ? faults.first : 0;
    result.first_fault_offset = any ? faults.firstOffset : 0;
    result.first_fault_message = any && faults.firstMessage != nullptr ? faults.firstMessage : "";
}

Faults FaultsOf(const qrvl_result& result) {
    Faults faults;
    faults.count = result.repairs;
    if (faults.count != 0) {
        faults.first = result.first_fault;
        faults.firstOffset = result.first_fault_offset;
        faults.firstMessage = result.first_fault_message;
    }
    return faults;
}

void MergeFaults(Faults& into, const Faults& from) {
    if (from.count == 0) return;
    if (into.count == 0 || from.firstOffset <= into.firstOffset) {
        into.first = from.first;
        into.firstOffset = from.firstOffset;
        into.firstMessage = from.firstMessage;
    }
    into.count += from.count;
}
} // namespace qrvl

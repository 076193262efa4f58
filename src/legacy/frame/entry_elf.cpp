// Load and unload of the shared object stand in for process attach and
// detach. A second process never shares this copy of the data here, so a
// refusal cannot happen; it is handled all the same.
#include "legacy/frame/lifecycle.h"
#include "legacy/frame/refusal.h"

namespace {

__attribute__((constructor)) void LibraryLoaded() {
    if (qrvl::HandleEntry(nullptr, static_cast<std::uint32_t>(qrvl::EntryReason::ProcessAttach)) ==
        qrvl::EntryOutcome::Refused) {
        qrvl::ShowRefusal();
    }
}

__attribute__((destructor)) void LibraryUnloaded() {
    qrvl::HandleEntry(nullptr, static_cast<std::uint32_t>(qrvl::EntryReason::ProcessDetach));
}

} // namespace

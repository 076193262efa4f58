#include "legacy/frame/lifecycle.h"

#include "legacy/converter/held_text.h"
#include "legacy/linereader/line_stream.h"

namespace qrvl {

std::uint8_t moduleAttached = 0;
void* moduleInstance = nullptr;

namespace {

// The runtime follows a refused attach with a process detach of its own;
// that detach belongs to the refused load and must leave everything alone.
bool refusalPending = false;

} // namespace

EntryOutcome HandleEntry(void* instance, std::uint32_t reason) {
    switch (static_cast<EntryReason>(reason)) {
    case EntryReason::ProcessAttach:
        if (moduleAttached != 0) {
            refusalPending = true;
            return EntryOutcome::Refused;
        }
        moduleAttached = 1;
        moduleInstance = instance;
        // The runtime has made the heap and the file streams ready by now.
        HeldTextCreate();
        return EntryOutcome::Done;
    case EntryReason::ProcessDetach:
        if (refusalPending) {
            refusalPending = false;
            return EntryOutcome::Done;
        }
        HeldTextDestroy();
        // A stream the host left open can no longer be closed once the
        // library is gone: give back its file and memory now.
        if (CurrentStream != nullptr) CloseLineStream(CurrentStream);
        return EntryOutcome::Done;
    case EntryReason::ThreadAttach:
    case EntryReason::ThreadDetach: return EntryOutcome::Done;
    }
    return EntryOutcome::Done;
}

} // namespace qrvl

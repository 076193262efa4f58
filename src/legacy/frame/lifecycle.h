// What the library does when a process loads or unloads it and when
// threads start and end. The platform's entry point only forwards here and
// shows the refusal message when told to.
#pragma once

#include <cstdint>

namespace qrvl {

enum class EntryReason : std::uint32_t {
    ProcessDetach = 0,
    ProcessAttach = 1,
    ThreadAttach = 2,
    ThreadDetach = 3,
};

enum class EntryOutcome {
    Done,    // the entry point returns TRUE
    Refused, // show the refusal message, then return FALSE
};

// Set by the first accepted process attach and never cleared. Found set at
// a process attach only when a second process shares this copy of the data.
extern std::uint8_t moduleAttached;
extern void* moduleInstance;

EntryOutcome HandleEntry(void* instance, std::uint32_t reason);

} // namespace qrvl

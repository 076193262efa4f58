// The DLL entry point. The C runtime's own startup has run before this is
// called (heap, file layer, standard streams, global constructors), even
// for an attach that is refused here.
#include <windows.h>

#include "legacy/frame/lifecycle.h"
#include "legacy/frame/refusal.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (qrvl::HandleEntry(instance, static_cast<std::uint32_t>(reason)) == qrvl::EntryOutcome::Refused) {
        qrvl::ShowRefusal();
        return FALSE;
    }
    return TRUE;
}

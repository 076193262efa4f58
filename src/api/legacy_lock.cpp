#include "api/legacy_lock.h"

#if defined(_WIN32)
// The 32-bit toolchain's win32 thread model has no std::mutex: a slim
// reader/writer lock, statically initialised, needs no set-up call.
#include <windows.h>
#else
#include <mutex>
#endif

namespace qrvl::api {

namespace {
#if defined(_WIN32)
SRWLOCK legacyLock = SRWLOCK_INIT;
#else
std::mutex legacyLock;
#endif
} // namespace

#if defined(_WIN32)
void LockLegacy() { AcquireSRWLockExclusive(&legacyLock); }
void UnlockLegacy() { ReleaseSRWLockExclusive(&legacyLock); }
#else
void LockLegacy() { legacyLock.lock(); }
void UnlockLegacy() { legacyLock.unlock(); }
#endif

} // namespace qrvl::api

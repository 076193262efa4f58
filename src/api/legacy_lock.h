// The one lock legacy conversions take turns on: the legacy converter keeps
// its state in process-wide variables.
#pragma once

namespace qrvl::api {

void LockLegacy();
void UnlockLegacy();

} // namespace qrvl::api

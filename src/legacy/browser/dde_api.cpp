/*
 * Chooses the DDE table in use; an installed one is kept by pointer, so it must outlive its use.
 */
#include "legacy/browser/dde_api.h"

namespace qrvl {

namespace {
const DdeApi* ddeApi = nullptr;
}

const DdeApi& CurrentDdeApi() { return ddeApi != nullptr ? *ddeApi : PlatformDdeApi(); }

void SetDdeApi(const DdeApi* api) { ddeApi = api; }

} // namespace qrvl

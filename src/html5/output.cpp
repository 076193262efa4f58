#include "html5/output.h"

namespace qrvl::html5 {

void OutputFlush(Output& out) {
    if (!out.failed && !out.pending.empty() && out.write(out.pending.data(), out.pending.size(), out.user) != 0)
        out.failed = true;
    out.pending.clear();
}

} // namespace qrvl::html5

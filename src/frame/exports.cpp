// Export definitions: each export enters exactly one subsystem.
#include "qrvl0032.h"

#include "../converter/driver.h"

QRVL_API(int) RTFConvert(const char* input, const char* output) {
    return static_cast<int>(qrvl::ConvertFiles(input, output));
}

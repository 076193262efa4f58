// Export definitions: each export enters exactly one subsystem.
#include "qrvl0032.h"

#include "../browser/browser_link.h"
#include "../browser/open_in_browser.h"
#include "../converter/driver.h"

QRVL_API(int) RTFConvert(const char* input, const char* output) {
    return static_cast<int>(qrvl::ConvertFiles(input, output));
}

QRVL_API(int) NCAPI_LoadFile(const char* path, int /*unused*/) {
    return qrvl::OpenInBrowser(path);
}

QRVL_API(void*) MyTestDdeCallBack(unsigned int type, unsigned int format, unsigned long conversation,
                                  unsigned long string1, unsigned long string2, unsigned long data,
                                  unsigned long data1, unsigned long data2) {
    return qrvl::MyTestDdeCallBack(type, format, conversation, string1, string2, data, data1, data2);
}

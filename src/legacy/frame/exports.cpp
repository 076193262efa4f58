// Export definitions: each export enters exactly one subsystem.
#include "qrvl0032.h"

// The export list's declarations, compiled against the header's.
#include "legacy/frame/export_table.h"

#include "legacy/browser/browser_link.h"
#include "legacy/browser/open_in_browser.h"
#include "legacy/converter/driver.h"
#include "legacy/linereader/line_stream.h"

// The stream leaves the library as an untyped pointer. The caller hands the same pointer back to
// ifstream_getline and ifstream_close, which cast it without checking its type.
QRVL_API(void*) ifstream_open(const char* path) { return qrvl::OpenLineStream(path); }

QRVL_API(int) ifstream_getline(void* stream, char* buffer, int size) {
    return qrvl::ReadLine(static_cast<qrvl::LineStream*>(stream), buffer, size);
}

QRVL_API(void) ifstream_close(void* stream) { qrvl::CloseLineStream(static_cast<qrvl::LineStream*>(stream)); }

// The result is the numeric ConvertStatus: 0 for success, 1 to 9 for failures. Callers see these
// numbers, so the enum's values must stay fixed.
QRVL_API(int) RTFConvert(const char* input, const char* output) {
    return static_cast<int>(qrvl::ConvertFiles(input, output));
}

QRVL_API(int) NCAPI_LoadFile(const char* path, int /*unused*/) { return qrvl::OpenInBrowser(path); }

QRVL_API(void*)
MyTestDdeCallBack(unsigned int type, unsigned int format, unsigned long conversation, unsigned long string1,
                  unsigned long string2, unsigned long data, unsigned long data1, unsigned long data2) {
    // The qrvl:: prefix is needed, since the plain name would mean this export itself.
    return qrvl::MyTestDdeCallBack(type, format, conversation, string1, string2, data, data1, data2);
}

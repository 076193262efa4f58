// The WebAssembly module's calls: libqrvl's memory conversion with its
// output and pictures handed to the package's JavaScript (src/qrvl.js), and
// the last result read back field by field. One conversion runs at a time
// in a module instance, so the result lives in one record.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>

#include "qrvl.h"

// Defined by the JavaScript side of the instance (Module.qrvlWrite and
// Module.qrvlPicture in src/qrvl.js).
EM_JS(int, qrvl_js_write, (const char* data, std::size_t size), { return Module.qrvlWrite(data, size); });
EM_JS(const char*, qrvl_js_picture,
      (const qrvl_picture* picture, const void* data, std::size_t size, const char* mime, const char* extension,
       double number, int linked),
      { return Module.qrvlPicture(data, size, mime, extension, number, linked); });

namespace {

qrvl_result last = QRVL_RESULT_INIT;

int QRVL_LIB_CALL Write(const char* data, std::size_t size, void*) { return qrvl_js_write(data, size); }

const char* QRVL_LIB_CALL Picture(const qrvl_picture* p, void*) {
    return qrvl_js_picture(p, p->data, p->data_size, p->mime_type, p->extension, static_cast<double>(p->number),
                           p->linked);
}

} // namespace

extern "C" {

// Converts size bytes at rtf; with_pictures hands each picture to the
// JavaScript callback instead of embedding it.
EMSCRIPTEN_KEEPALIVE int qrvl_js_convert(const void* rtf, std::size_t size, int profile, int format, unsigned flags,
                                         int with_pictures) {
    qrvl_options options = QRVL_OPTIONS_INIT;
    options.profile = profile;
    options.format = format;
    options.flags = flags;
    if (with_pictures != 0) options.picture = Picture;
    last = QRVL_RESULT_INIT;
    return qrvl_convert_memory(rtf, size, Write, nullptr, &options, &last);
}

// Decompresses a compressed mail body, handing its RTF to the JavaScript
// write callback.
EMSCRIPTEN_KEEPALIVE int qrvl_js_decompress(const void* data, std::size_t size) {
    last = QRVL_RESULT_INIT;
    return qrvl_decompress(data, size, Write, nullptr, &last);
}

EMSCRIPTEN_KEEPALIVE int qrvl_js_input_kind() { return last.input_kind; }
EMSCRIPTEN_KEEPALIVE double qrvl_js_repairs() { return static_cast<double>(last.repairs); }
EMSCRIPTEN_KEEPALIVE int qrvl_js_first_fault() { return last.first_fault; }
EMSCRIPTEN_KEEPALIVE double qrvl_js_first_fault_offset() { return static_cast<double>(last.first_fault_offset); }
EMSCRIPTEN_KEEPALIVE const char* qrvl_js_first_fault_message() {
    return last.first_fault_message != nullptr ? last.first_fault_message : "";
}
EMSCRIPTEN_KEEPALIVE const char* qrvl_js_status_name(int status) { return qrvl_status_name(status); }
EMSCRIPTEN_KEEPALIVE const char* qrvl_js_status_text(int status) { return qrvl_status_text(status); }
EMSCRIPTEN_KEEPALIVE const char* qrvl_js_version() { return qrvl_version(); }

} // extern "C"

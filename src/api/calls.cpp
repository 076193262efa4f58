// The exported qrvl_ calls: argument checks, the choice of profile, and the
// result record. Nothing thrown inside reaches the caller.
#include <new>

#include "api/decompress.h"
#include "api/html5_route.h"
#include "api/legacy_route.h"
#include "api/sized_records.h"
#include "qrvl.h"
#include "status/status_table.h"

namespace {

using qrvl::api::EmptyResult;
using qrvl::api::ReadOptions;
using qrvl::api::ResultUsable;
using qrvl::api::StoreResult;

// Runs one conversion and stores its status (and, for html5, its repairs)
// in the caller's result.
template <typename Convert>
qrvl_status Finish(qrvl_result* result, bool argumentsValid, Convert convert) {
    qrvl_result full = EmptyResult();
    int s = QRVL_INVALID_ARGUMENT;
    if (argumentsValid) {
        try {
            s = convert(full);
        } catch (const std::bad_alloc&) {
            s = QRVL_OUT_OF_MEMORY;
        } catch (...) {
            s = QRVL_INTERNAL_ERROR;
        }
    }
    if (full.first_fault_message == nullptr) full.first_fault_message = "";
    full.status = s;
    StoreResult(result, full);
    return static_cast<qrvl_status>(s);
}

} // namespace

QRVL_LIB_API(qrvl_status)
qrvl_convert_file(const char* in_path, const char* out_path, const qrvl_options* options, qrvl_result* result) {
    if (!ResultUsable(result)) return QRVL_INVALID_ARGUMENT;
    qrvl_options o;
    bool valid = in_path != nullptr && out_path != nullptr && ReadOptions(options, o);
    return Finish(result, valid, [&](qrvl_result& full) {
        if (o.profile == QRVL_PROFILE_LEGACY) return qrvl::api::LegacyConvertFile(in_path, out_path);
        return qrvl::api::Html5ConvertFile(in_path, out_path, o, full);
    });
}

QRVL_LIB_API(qrvl_status)
qrvl_convert_memory(const void* rtf, size_t size, qrvl_write_fn write, void* user, const qrvl_options* options,
                    qrvl_result* result) {
    if (!ResultUsable(result)) return QRVL_INVALID_ARGUMENT;
    qrvl_options o;
    bool valid = (rtf != nullptr || size == 0) && write != nullptr && ReadOptions(options, o);
    return Finish(result, valid, [&](qrvl_result& full) {
        if (o.profile == QRVL_PROFILE_LEGACY) return qrvl::api::LegacyConvertMemory(rtf, size, write, user);
        return qrvl::api::Html5ConvertMemory(rtf, size, write, user, o, full);
    });
}

QRVL_LIB_API(qrvl_status)
qrvl_convert_stream(qrvl_read_fn read, void* read_user, qrvl_write_fn write, void* write_user,
                    const qrvl_options* options, qrvl_result* result) {
    if (!ResultUsable(result)) return QRVL_INVALID_ARGUMENT;
    qrvl_options o;
    bool valid = read != nullptr && write != nullptr && ReadOptions(options, o);
    return Finish(result, valid, [&](qrvl_result& full) {
        if (o.profile == QRVL_PROFILE_LEGACY) return qrvl::api::LegacyConvertStream(read, read_user, write, write_user);
        return qrvl::api::Html5ConvertStream(read, read_user, write, write_user, o, full);
    });
}

QRVL_LIB_API(qrvl_status)
qrvl_decompress(const void* data, size_t size, qrvl_write_fn write, void* user, qrvl_result* result) {
    if (!ResultUsable(result)) return QRVL_INVALID_ARGUMENT;
    bool valid = (data != nullptr || size == 0) && write != nullptr;
    return Finish(result, valid,
                  [&](qrvl_result& full) { return qrvl::api::DecompressMemory(data, size, write, user, full); });
}

QRVL_LIB_API(const char*) qrvl_version(void) { return QRVL_LIB_VERSION_STRING; }

QRVL_LIB_API(const char*) qrvl_status_name(int status) { return qrvl::StatusName(status); }

QRVL_LIB_API(const char*) qrvl_status_text(int status) { return qrvl::StatusText(status); }

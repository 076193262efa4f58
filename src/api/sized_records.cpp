#include "api/sized_records.h"

#include <cstddef>
#include <cstring>

namespace qrvl::api {

namespace {

// True when a record of `size` bytes holds the whole field at offset/length.
constexpr bool Holds(std::size_t size, std::size_t offset, std::size_t length) { return size >= offset + length; }

// NOLINTNEXTLINE(bugprone-macro-parentheses): a type in static_cast<> cannot be parenthesised.
#define QRVL_FIELD(type, field) offsetof(type, field), sizeof(static_cast<type*>(nullptr)->field)

bool TailIsZero(const qrvl_options* given) {
    if (given->size > MaxRecordSize) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(given);
    for (std::size_t i = sizeof(qrvl_options); i < given->size; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

} // namespace

bool ReadOptions(const qrvl_options* given, qrvl_options& out) {
    out = qrvl_options{sizeof(qrvl_options), QRVL_PROFILE_HTML5, QRVL_FORMAT_HTML, 0u, nullptr, nullptr};
    if (given == nullptr) return true;
    std::size_t size = given->size;
    if (size < sizeof given->size) return false;
    if (size > sizeof(qrvl_options) && !TailIsZero(given)) return false;
    if (Holds(size, QRVL_FIELD(qrvl_options, profile))) out.profile = given->profile;
    if (Holds(size, QRVL_FIELD(qrvl_options, format))) out.format = given->format;
    if (Holds(size, QRVL_FIELD(qrvl_options, flags))) out.flags = given->flags;
    if (Holds(size, QRVL_FIELD(qrvl_options, picture))) out.picture = given->picture;
    if (Holds(size, QRVL_FIELD(qrvl_options, picture_user))) out.picture_user = given->picture_user;
    if (out.profile != QRVL_PROFILE_HTML5 && out.profile != QRVL_PROFILE_LEGACY) return false;
    if (out.format != QRVL_FORMAT_HTML && out.format != QRVL_FORMAT_TEXT && out.format != QRVL_FORMAT_MARKDOWN)
        return false;
    if ((out.flags & ~KnownFlags) != 0) return false;
    // The legacy converter writes its one kind of page and has no options.
    if (out.profile == QRVL_PROFILE_LEGACY && (out.format != QRVL_FORMAT_HTML || out.flags != 0 || out.picture))
        return false;
    return true;
}

bool ResultUsable(const qrvl_result* given) {
    return given == nullptr || Holds(given->size, QRVL_FIELD(qrvl_result, status));
}

qrvl_result EmptyResult() { return qrvl_result{sizeof(qrvl_result), QRVL_OK, 0u, 0, 0u, "", QRVL_INPUT_UNKNOWN}; }

void StoreResult(qrvl_result* given, const qrvl_result& full) {
    if (given == nullptr) return;
    std::size_t size = given->size;
    auto* to = reinterpret_cast<unsigned char*>(given);
    const auto* from = reinterpret_cast<const unsigned char*>(&full);
    // Field by field: the caller's size stays as the caller set it.
    const std::size_t fields[][2] = {
        {QRVL_FIELD(qrvl_result, status)},
        {QRVL_FIELD(qrvl_result, repairs)},
        {QRVL_FIELD(qrvl_result, first_fault)},
        {QRVL_FIELD(qrvl_result, first_fault_offset)},
        {QRVL_FIELD(qrvl_result, first_fault_message)},
        {QRVL_FIELD(qrvl_result, input_kind)},
    };
    for (const auto& f : fields)
        if (Holds(size, f[0], f[1])) std::memcpy(to + f[0], from + f[0], f[1]);
}

#undef QRVL_FIELD

} // namespace qrvl::api

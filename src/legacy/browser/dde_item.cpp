/*
 * Turns a type list and its arguments into one comma-separated string. BuildDdeItemText walks the
 * list: it matches the code at the current position, appends that argument as text and skips past
 * the next comma, until the list ends or a code matches no row.
 */
#include "legacy/browser/dde_item.h"

#include <cstring>

namespace qrvl {

const char* SkipTypeCode(const char* position) {
    if (position == nullptr || *position == '\0') return position;
    while (*position != '\0' && *position != ',') ++position;
    return *position == ',' ? position + 1 : position;
}

const DdeTypeEntry* MatchTypeCode(const char* position) {
    for (const DdeTypeEntry& entry : DdeTypeTable) {
        // Only the code's own length is compared, so anything between it and the comma is ignored:
        // "DWX,CS" reads as DW, then CS.
        if (std::strncmp(position, entry.code, entry.length) == 0) return &entry;
    }
    return nullptr;
}

namespace {

void AppendField(std::string& item, DdeTypeKind kind, DdeArgument arg) {
    switch (kind) {
    case DdeTypeKind::Dword: item += std::to_string(*static_cast<const std::uint32_t*>(arg)); return;
    case DdeTypeKind::Text: item += static_cast<const char*>(arg); return;
    case DdeTypeKind::QuotedText:
        item += '"';
        for (const char* c = static_cast<const char*>(arg); *c != '\0'; ++c) {
            // The text a"b comes out as "a\"b".
            if (*c == '"') item += '\\';
            item += *c;
        }
        item += '"';
        return;
    case DdeTypeKind::Bool: item += *static_cast<const std::uint32_t*>(arg) != 0 ? "TRUE" : "FALSE"; return;
    }
}

} // namespace

std::string BuildDdeItemText(const char* typeList, std::span<const DdeArgument> args) {
    std::string item;
    if (typeList == nullptr) return item;
    std::size_t next = 0;
    for (const char* position = typeList; *position != '\0';) {
        const DdeTypeEntry* entry = MatchTypeCode(position);
        if (entry == nullptr) break;
        DdeArgument arg = next < args.size() ? args[next] : nullptr;
        // Advances for an absent argument too, so later codes keep their own: "DW,CS" with null
        // and "x" gives ",x".
        ++next;
        if (arg != nullptr) AppendField(item, entry->kind, arg);
        position = SkipTypeCode(position);
        if (*position != '\0') item += ',';
    }
    return item;
}

} // namespace qrvl

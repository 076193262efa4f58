#include "legacy/converter/held_text.h"

#include <cstdlib>
#include <cstring>

namespace qrvl {

HeldBuffer HeldText{};
ReallocFunction converterRealloc = &std::realloc;

namespace {

// Storage above this size is released when the text is emptied, so one huge
// cell does not keep its memory for the life of the process.
constexpr std::size_t KeptCapacity = 64 * 1024;

bool Reserve(std::size_t needed) {
    if (needed <= HeldText.capacity) return true;
    std::size_t wanted = HeldText.capacity < 256 ? 256 : HeldText.capacity;
    while (wanted < needed) {
        if (wanted > SIZE_MAX / 2) return false;
        wanted *= 2;
    }
    void* grown = converterRealloc(HeldText.data, wanted);
    if (grown == nullptr) return false;
    HeldText.data = static_cast<unsigned char*>(grown);
    HeldText.capacity = wanted;
    return true;
}

} // namespace

void HeldTextCreate() { HeldText = HeldBuffer{}; }

void HeldTextDestroy() {
    std::free(HeldText.data);
    HeldText = HeldBuffer{};
}

void HeldTextClear() {
    if (HeldText.capacity > KeptCapacity) HeldTextDestroy();
    HeldText.size = 0;
}

ConvertStatus AppendHeldRun(const unsigned char* data, std::size_t n) {
    if (n > SIZE_MAX - HeldText.size || !Reserve(HeldText.size + n)) return ConvertStatus::StackOverflow;
    std::memcpy(HeldText.data + HeldText.size, data, n);
    HeldText.size += n;
    return ConvertStatus::Ok;
}

} // namespace qrvl

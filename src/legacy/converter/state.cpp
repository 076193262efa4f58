/*
 * Holds the converter's global state and the stack that gives each group its own formatting.
 * PushGroup copies the whole formattingState, so a group starts with what surrounds it; PopGroup
 * writes the end tags for what the group switched on, then copies the saved state back. The list
 * mode, the skip flag and the counters lie outside FormattingState and therefore carry across
 * group ends.
 */
#include "legacy/converter/state.h"

#include <cstdlib>

#include "legacy/converter/held_text.h"
#include "legacy/converter/html_output.h"

namespace qrvl {

FormattingState formattingState{};
std::int32_t groupDepth = 0;
SavedState* groupStack = nullptr;
std::size_t groupStackCapacity = 0;
ListMode listMode = ListMode::None;
std::uint8_t skipUnknownDestination = 0;
std::int32_t binaryBytesLeft = 0;
std::int32_t lastParameter = 0;

namespace {

// Capacity goes 64, 128, 256 and so on. The new pointer is stored only on success, so after a
// failure the old stack and its capacity still stand.
bool GrowGroupStack() {
    std::size_t wanted = groupStackCapacity == 0 ? 64 : groupStackCapacity * 2;
    if (wanted > SIZE_MAX / sizeof(SavedState)) return false;
    void* grown = converterRealloc(groupStack, wanted * sizeof(SavedState));
    if (grown == nullptr) return false;
    groupStack = static_cast<SavedState*>(grown);
    groupStackCapacity = wanted;
    return true;
}

} // namespace

ConvertStatus PushGroup() {
    if (static_cast<std::size_t>(groupDepth) == groupStackCapacity && !GrowGroupStack())
        return ConvertStatus::StackOverflow;
    groupStack[groupDepth].saved = formattingState;
    // Set after the save, so the group's contents are read normally while the closing brace
    // restores the outer reader mode.
    formattingState.reader = ReaderMode::Normal;
    ++groupDepth;
    return ConvertStatus::Ok;
}

ConvertStatus PopGroup() {
    if (groupDepth <= 0) return ConvertStatus::StackUnderflow;
    const FormattingState& saved = groupStack[groupDepth - 1].saved;
    if (saved.destination != formattingState.destination) {
        if (auto s = EndDestination(formattingState.destination); s != ConvertStatus::Ok) return s;
    }
    // Both calls compare the group's state with the saved one, so they must run before it is
    // overwritten. Bold on inside and off outside writes an end tag; bold on in both writes none.
    CloseChangedCharacters(formattingState.chars, saved.chars);
    CloseChangedSkeleton(formattingState.skeleton, saved.skeleton);
    formattingState = saved;
    --groupDepth;
    return ConvertStatus::Ok;
}

ConvertStatus EndDestination(DestinationMode) { return ConvertStatus::Ok; }

namespace {
// A flag gets its end tag when the ending group left it on with a value
// other than the one it had outside.
bool Changed(std::uint8_t current, std::uint8_t saved) { return current != 0 && current != saved; }
} // namespace

void CloseChangedCharacters(const CharProps& current, const CharProps& saved) {
    if (Changed(current.bold, saved.bold)) WriteText("</B>");
    if (Changed(current.italic, saved.italic)) WriteText("</I>");
    if (Changed(current.underline, saved.underline)) WriteText("</EM>");
}

// Title, head, document is the order from the inside out. Ending the head also opens the body,
// which the document's end tag closes later.
void CloseChangedSkeleton(const SkeletonFlags& current, const SkeletonFlags& saved) {
    if (Changed(current.title, saved.title)) WriteText("</TITLE>");
    if (Changed(current.head, saved.head)) WriteText("\n</HEAD>\n<BODY>\n");
    if (Changed(current.document, saved.document)) WriteText("</BODY>\n</HTML>");
}

// Open groups are dropped without end tags, and formattingState keeps its current values.
void ReleaseGroupStack() {
    std::free(groupStack);
    groupStack = nullptr;
    groupStackCapacity = 0;
    groupDepth = 0;
}

void ResetConverterState() {
    ReleaseGroupStack();
    formattingState = FormattingState{};
    listMode = ListMode::None;
    skipUnknownDestination = 0;
    binaryBytesLeft = 0;
    lastParameter = 0;
    HeldTextClear();
}

} // namespace qrvl

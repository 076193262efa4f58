// The converter's formatting state, its converter-wide variables and the
// group stack that saves the state on "{" and restores it on "}".
#pragma once

#include <cstddef>
#include <cstdint>

#include "legacy/converter/status.h"

namespace qrvl {

struct CharProps {
    std::uint8_t bold;
    std::uint8_t underline;
    std::uint8_t italic;
};

struct ParaProps {
    std::int32_t leftIndent;
    std::int32_t rightIndent;
    std::int32_t firstIndent;
    std::int32_t justification; // JustifyLeft, JustifyRight or JustifyCenter
};

// Values of ParaProps::justification. Left has no alignment markup open.
inline constexpr std::int32_t JustifyLeft = 0;
inline constexpr std::int32_t JustifyRight = 1;
inline constexpr std::int32_t JustifyCenter = 2;

struct SectionProps {
    std::int32_t columns;
    std::int32_t breakKind;
    std::int32_t pageNumberX;
    std::int32_t pageNumberY;
    std::int32_t pageNumberFormat;
};

struct DocProps {
    std::int32_t pageWidth;
    std::int32_t pageHeight;
    std::int32_t leftMargin;
    std::int32_t topMargin;
    std::int32_t rightMargin;
    std::int32_t bottomMargin;
    std::int32_t pageNumberStart;
    std::uint8_t facingPages;
    std::uint8_t landscape;
};

struct SkeletonFlags {
    std::uint8_t head;
    std::uint8_t title;
    std::uint8_t document;
};

enum class DestinationMode : std::int32_t { Normal = 0, Discard = 1, Silent = 2 };
enum class ReaderMode : std::int32_t { Normal = 0, Binary = 1, Hex = 2 };
enum class ListMode : std::int32_t { None = 0, Pending = 1, Bulleted = 2, Numbered = 3 };

struct FormattingState {
    CharProps chars;
    ParaProps para;
    SectionProps section;
    DocProps doc;
    SkeletonFlags skeleton;
    std::uint8_t inTable;
    DestinationMode destination;
    ReaderMode reader;
};

// One group stack entry: the state saved by "{". Entries live in one
// growable array, so the newest entry's predecessor is the one below it.
struct SavedState {
    FormattingState saved;
};

// ---- Converter-wide state (zero at load, reset at each conversion) ----
extern FormattingState formattingState;
extern std::int32_t groupDepth; // open groups; entries on the stack
extern SavedState* groupStack;  // groupStack[groupDepth - 1] is the top
extern std::size_t groupStackCapacity;
extern ListMode listMode;
extern std::uint8_t skipUnknownDestination;
extern std::int32_t binaryBytesLeft;
extern std::int32_t lastParameter;

ConvertStatus PushGroup();
ConvertStatus PopGroup();
ConvertStatus EndDestination(DestinationMode leaving);
// Writes the end tag of each character flag that is on in current with a
// value other than in saved: "</B>", "</I>", "</EM>", in this order.
void CloseChangedCharacters(const CharProps& current, const CharProps& saved);
void CloseChangedSkeleton(const SkeletonFlags& current, const SkeletonFlags& saved);

// Back to the state at load: stack cleared and its storage released, all
// formatting zero, list mode None, held text empty, flags and counters 0.
void ResetConverterState();
// Releases the group stack's storage (and any open groups on it).
void ReleaseGroupStack();

} // namespace qrvl

// Word lists: the list table (\listtable), the overrides (\listoverridetable)
// that paragraphs name with \lsN, the numbers of their items, and how each
// level is drawn in HTML.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "html5/numbering.h"

namespace qrvl::html5 {

inline constexpr int MaxListLevels = 9;
inline constexpr std::int64_t NoNumber = INT64_MIN;

struct ListLevelDef {
    NumberFormat format = NumberFormat::Decimal;
    std::int32_t start = 1;
    std::string text; // \leveltext: its length byte, then text with level placeholders 0-8
};

struct ListDef {
    std::int32_t id = 0;
    std::array<ListLevelDef, MaxListLevels> levels;
};

struct ListOverrideDef {
    std::int32_t number = 0; // \ls
    std::int32_t listId = 0;
    std::array<std::int32_t, MaxListLevels> startAt{}; // valid where restart[i]
    std::array<bool, MaxListLevels> restart{};
};

// How a level's items are drawn: an <ol> of a marker type, a <ul> with
// bullets, or a <ul> without markers whose items carry their labels as text.
struct LevelLook {
    bool ordered = false;
    char type = '1';
    bool noMarker = false;
};

// \levelnfc's number as a format.
NumberFormat FormatOfLevelNumber(std::int32_t nfc);

// How level `level` of a list is drawn: an <ol> only when its label is the
// level's own number followed by "." in a format HTML draws.
LevelLook LookOfLevel(const ListLevelDef& def, int level);

// The label of an item at `level` from the level's text, each placeholder
// replaced by that level's number (counters) in its format.
std::string LevelLabel(const ListDef& list, int level, const std::array<std::int64_t, MaxListLevels>& counters);

struct ListTables {
    std::vector<ListDef> lists;
    std::vector<ListOverrideDef> overrides;
    // Item numbers per list (or per override that restarts), per level.
    std::unordered_map<std::int64_t, std::array<std::int64_t, MaxListLevels>> counters;
};

// Sorts the lists by id and the overrides by number (the first of a number
// given twice is the one found), for FindList and FindOverride.
void SortLists(ListTables& tables);
const ListDef* FindList(const ListTables& tables, std::int32_t id);
const ListOverrideDef* FindOverride(const ListTables& tables, std::int32_t number);

} // namespace qrvl::html5

// Ids for bookmarks: a name becomes a safe id, the same one wherever the name
// is used (where the bookmark starts and in every link to it), and no two
// names share one.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace qrvl::html5 {

// The longest id made from a bookmark name, in bytes.
inline constexpr std::size_t MaxAnchorIdSize = 128;

struct AnchorIds {
    std::unordered_map<std::string, std::string> byName;
    std::unordered_set<std::string> used;
    std::unordered_set<std::string> written;              // ids already on an element
    std::unordered_map<std::string, unsigned> nextSuffix; // by base: the first suffix not yet tried
    unsigned long long work = 0;                          // suffixes tried, for the work fuzz target
};

// The id for a bookmark name: ASCII letters, digits, '_' and '-' and any
// non-ASCII character kept, other characters as '_', a suffix "-2", "-3"...
// when another name made the same id. Ids never hold '.', which the note ids
// use.
const std::string& AnchorId(AnchorIds& ids, std::string_view name);

} // namespace qrvl::html5

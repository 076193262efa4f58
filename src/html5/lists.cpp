#include "html5/lists.h"

#include <algorithm>

namespace qrvl::html5 {

NumberFormat FormatOfLevelNumber(std::int32_t nfc) {
    switch (nfc) {
    case 1: return NumberFormat::UpperRoman;
    case 2: return NumberFormat::LowerRoman;
    case 3: return NumberFormat::UpperLetter;
    case 4: return NumberFormat::LowerLetter;
    case 22: return NumberFormat::DecimalZero;
    case 23: return NumberFormat::Bullet;
    case 255: return NumberFormat::None;
    default: return NumberFormat::Decimal;
    }
}

namespace {

// The text of a level after its length byte, as long as that byte says: a
// placeholder counts one, and so does a whole UTF-8 character. A length
// that is not one byte (a character the code page made of it) is no
// length: the text after it is taken, up to the ";" that ends it.
std::string LevelTextBody(const std::string& text) {
    if (text.empty()) return {};
    std::size_t chars = static_cast<unsigned char>(text[0]);
    std::size_t i = 1;
    if (chars >= 0x80) {
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        std::string body = text.substr(i);
        if (!body.empty() && body.back() == ';') body.pop_back();
        return body;
    }
    while (i < text.size() && chars > 0) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        --chars;
    }
    return text.substr(1, i - 1);
}

} // namespace

LevelLook LookOfLevel(const ListLevelDef& def, int level) {
    LevelLook look;
    if (def.format == NumberFormat::Bullet) return look;
    const char type = HtmlNumberType(def.format);
    // The text after its length byte: the level's own number and ".".
    const std::string expected = {static_cast<char>(level), '.'};
    const std::string text = def.text.empty() ? expected : LevelTextBody(def.text);
    if (type != 0 && text == expected) {
        look.ordered = true;
        look.type = type;
        return look;
    }
    look.noMarker = true;
    return look;
}

std::string LevelLabel(const ListDef& list, int level, const std::array<std::int64_t, MaxListLevels>& counters) {
    const ListLevelDef& def = list.levels[static_cast<std::size_t>(level)];
    std::string label;
    if (def.text.empty()) {
        AppendNumber(label, counters[static_cast<std::size_t>(level)], def.format);
        label += '.';
        return label;
    }
    for (const char ch : LevelTextBody(def.text)) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < MaxListLevels) {
            const std::int64_t n = counters[c] == NoNumber ? list.levels[c].start : counters[c];
            AppendNumber(label, n, list.levels[c].format);
        } else if (c >= 0x20 || c == '\t') {
            label += ch; // other control bytes are no text
        }
    }
    return label;
}

void SortLists(ListTables& tables) {
    std::stable_sort(tables.lists.begin(), tables.lists.end(),
                     [](const ListDef& a, const ListDef& b) { return a.id < b.id; });
    std::stable_sort(tables.overrides.begin(), tables.overrides.end(),
                     [](const ListOverrideDef& a, const ListOverrideDef& b) { return a.number < b.number; });
}

const ListDef* FindList(const ListTables& tables, std::int32_t id) {
    auto it = std::lower_bound(tables.lists.begin(), tables.lists.end(), id,
                               [](const ListDef& l, std::int32_t n) { return l.id < n; });
    return it != tables.lists.end() && it->id == id ? &*it : nullptr;
}

const ListOverrideDef* FindOverride(const ListTables& tables, std::int32_t number) {
    auto it = std::lower_bound(tables.overrides.begin(), tables.overrides.end(), number,
                               [](const ListOverrideDef& o, std::int32_t n) { return o.number < n; });
    return it != tables.overrides.end() && it->number == number ? &*it : nullptr;
}

} // namespace qrvl::html5

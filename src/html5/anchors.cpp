#include "html5/anchors.h"

namespace qrvl::html5 {

const std::string& AnchorId(AnchorIds& ids, std::string_view name) {
    auto found = ids.byName.find(std::string(name));
    if (found != ids.byName.end()) return found->second;
    std::string base;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-' || c >= 0x80;
        base += keep ? ch : '_';
    }
    if (base.size() > MaxAnchorIdSize) {
        std::size_t end = MaxAnchorIdSize;
        while (end > 0 && (static_cast<unsigned char>(base[end]) & 0xC0) == 0x80) --end;
        base.resize(end);
    }
    // push_back, not = "_": GCC 12 at -O3 misreads that assignment as an overlapping copy (-Wrestrict).
    if (base.empty()) base.push_back('_');
    // The suffixes of a base are tried from where the last search for it
    // stopped: every one below is taken, and ids are never given back.
    std::string id = base;
    if (ids.used.count(id) != 0) {
        unsigned& n = ids.nextSuffix.try_emplace(base, 2u).first->second;
        const unsigned start = n;
        for (id = base + "-" + std::to_string(n); ids.used.count(id) != 0; id = base + "-" + std::to_string(n)) ++n;
        ids.work += n - start + 1;
        ++n;
    }
    ids.used.insert(id);
    return ids.byName.emplace(std::string(name), std::move(id)).first->second;
}

} // namespace qrvl::html5

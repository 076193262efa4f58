// Fuzz target for the work the mail HTML path and the bookmark ids do per
// byte, without a clock: the input (past its first byte) is a unit of HTML
// repeated to about 64 KiB, so that anything that grows faster than the
// input shows as work per byte; the HTML is handed over in pieces as the
// mail path hands it (what is left waits for as much again), for the page
// and for the text. The steps counted (bytes looked at, stack entries
// looked at, attributes compared) must stay under MaxWorkPerByte a byte.
// The unit's lines are also bookmark names: the suffixes tried for their
// ids must stay under a fixed number per name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "html5/anchors.h"
#include "mail/html_sanitizer.h"

namespace {

using namespace qrvl;

void Fail(const char* what, unsigned long long work, std::size_t bytes) {
    std::fprintf(stderr, "mail_work_fuzzer: %s: %llu steps for %zu bytes\n", what, work, bytes);
    std::abort();
}

void Html(const std::string& html, mail::HtmlStreamKind kind, bool fragment, std::size_t piece) {
    mail::SanitizeOptions options;
    options.fragment = fragment;
    mail::HtmlStreamPtr s = mail::StartHtmlStream(kind, options);
    std::string held, out;
    Faults faults;
    std::size_t due = piece;
    for (std::size_t at = 0; at < html.size(); at += piece) {
        held.append(html, at, piece);
        if (held.size() < due) continue;
        held.erase(0, mail::FeedHtmlStream(*s, held, false, out, faults, 0));
        due = held.size() + (held.size() > piece ? held.size() : piece);
        out.clear();
    }
    mail::FeedHtmlStream(*s, held, true, out, faults, 0);
    if (mail::HtmlStreamWork(*s) > mail::MaxWorkPerByte * (html.size() + 1))
        Fail("HTML", mail::HtmlStreamWork(*s), html.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t piece = std::size_t{64} << (data[0] & 7); // 64 bytes to 8 KiB
    const std::string_view unit(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string html;
    while (html.size() < 64 * 1024) html += unit;
    Html(html, mail::HtmlStreamKind::Page, (data[0] & 8) != 0, piece);
    Html(html, mail::HtmlStreamKind::Text, false, piece);

    // Bookmark names: the unit's lines, each once per repetition with the
    // repetition's number in characters that all become '_' (names apart,
    // ids alike).
    html5::AnchorIds ids;
    std::size_t names = 0;
    for (int round = 0; round < 64; ++round) {
        std::size_t start = 0;
        while (start <= unit.size() && names < 4096) {
            std::size_t end = unit.find('\n', start);
            if (end == std::string_view::npos) end = unit.size();
            std::string name(unit.substr(start, end - start));
            for (int n = round; n > 0; n /= 10) name += static_cast<char>(' ' + n % 10); // all become '_'
            html5::AnchorId(ids, name);
            ++names;
            start = end + 1;
        }
    }
    if (ids.work > 4 * names + 16) Fail("bookmark ids", ids.work, names);
    return 0;
}

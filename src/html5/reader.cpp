/*
 * Turns a stream of RTF tokens (braces, control words and symbols, text, hex bytes, payload) into
 * nested document events: blocks, spans, links, notes, tables and pictures. An open group has a
 * state copied from the group around it, and the state's destination decides whether text goes to
 * the page, to a buffer such as a title or a field's instruction, or nowhere. Page text is decoded
 * into run_, which is flushed before other events so that order is kept. PrepareText opens what
 * the text needs, and the flows of body, note and page header keep their open blocks apart. Events
 * inside a table are held until the outermost table ends. Tokens must come in input order, with
 * Finish last.
 */
#include "html5/reader.h"

#include <algorithm>
#include <array>
#include <bit>

#include "html5/field.h"
#include "qrvl.h"
#include "rtf/byte_class.h"

namespace qrvl::html5 {
namespace {

// The bytes of the UTF-8 character that starts with lead.
constexpr std::size_t Utf8Length(unsigned char lead) { return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// One bit per span kind, used to test and change the 16-bit masks of wanted and open spans. A kind
// numbered 16 or higher would be lost in the cast.
constexpr std::uint16_t Bit(SpanKind kind) { return static_cast<std::uint16_t>(1u << static_cast<unsigned>(kind)); }

// Bytes that stand for themselves in every page the reader decodes with
// its fast path: printable ASCII and the tab.
constexpr std::array<bool, 256> MakePlainAscii() {
    std::array<bool, 256> t{};
    // DEL (0x7F) stays false, and so do CR and LF: Decode has to meet those one at a time to drop
    // them.
    for (int c = 0x20; c < 0x7F; ++c) t[c] = true;
    t['\t'] = true;
    return t;
}
constexpr std::array<bool, 256> PlainAscii = MakePlainAscii();

// The first byte in [p, end) that is not plain ASCII, or end.
const unsigned char* SkipPlainAscii(const unsigned char* p, const unsigned char* end) {
#ifdef QRVL_SSE2
    // Sixteen bytes at a step. The test must accept just the bytes PlainAscii accepts, or the
    // result would depend on where a block begins; the table loop below takes the last 0 to 15
    // bytes.
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed compares: bytes from 0x80 on are negative, so below 0x20.
        const __m128i printable =
            _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(v, _mm_set1_epi8(0x7F)));
        const __m128i plain = _mm_or_si128(printable, _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
        // The mask has one bit per byte, bit 0 for p[0], set where the byte is not plain. For a
        // block starting "ab" and then CR, bits 0 and 1 are clear and bit 2 is set, so the result
        // is p + 2.
        const auto others = static_cast<unsigned>(~_mm_movemask_epi8(plain)) & 0xFFFFu;
        if (others != 0) return p + std::countr_zero(others);
        p += 16;
    }
#endif
    while (p < end && PlainAscii[*p]) ++p;
    return p;
}

// Destinations whose text is the document's own.
bool IsTextDest(Dest dest) {
    // Hidden and deleted text is not told apart here: TextTarget, NoteMark and LineBreak test
    // those flags themselves.
    switch (dest) {
    case Dest::Body:
    case Dest::Keep:
    case Dest::Footnote:
    case Dest::Header:
    case Dest::Footer: return true;
    default: return false;
    }
}

// A word of \creatim or \revtim: one part of the time.
void InfoTimeWord(InfoTime& time, std::string_view name, std::int32_t parameter) {
    struct Part {
        std::string_view name;
        std::int32_t InfoTime::*field;
    };
    static constexpr Part Parts[] = {
        {"yr", &InfoTime::year}, {"mo", &InfoTime::month},   {"dy", &InfoTime::day},
        {"hr", &InfoTime::hour}, {"min", &InfoTime::minute}, {"sec", &InfoTime::second},
    };
    // A word that is in no entry leaves the time as it was, and a word given twice keeps its last
    // parameter.
    for (const Part& part : Parts)
        if (part.name == name) time.*part.field = parameter;
}

// What databases and mail stores pad a file with after its last brace.
bool IsPadding(const unsigned char* bytes, std::size_t size) {
    // An empty range counts as padding. Text and AfterEndText call this with one byte at a time to
    // sort single bytes.
    for (std::size_t i = 0; i < size; ++i) {
        unsigned char c = bytes[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != 0 && c != 0x1A) return false;
    }
    return true;
}

} // namespace

// events_ is where events go now: the caller's set at first, the table hold's while a table is
// open. writer_ keeps the caller's set so that CloseContainer can put it back.
Reader::Reader(const Events& events, Faults& faults, const ReaderOptions& options)
    : events_(events), writer_(events), faults_(faults), options_(options) {
    hold_.target = events;
    hold_.look = options.look;
    // Table levels count from 1 to MaxTableDepth, so one more slot than the depth is needed to
    // index by level.
    rowDefs_.resize(MaxTableDepth + 1);
    stack_.reserve(64);
    // The base state, which stands for being outside every group. GroupClose and Finish leave it
    // on the stack, so Top() has a state to return, and a size of 1 is the test for "no group
    // open".
    stack_.emplace_back();
    rtf::DecoderReset(decoder_, activeCodePage_);
}

// ---------------------------------------------------------------- groups

void Reader::GroupOpen(std::uint64_t offset) {
    skip_ = 0;
    starNext_ = false;
    groupStart_ = true;
    if (documentClosed_ && stack_.size() == 1 && AfterDocumentEnd(offset)) return;
    // Groups past the limit get no state of their own. They share the deepest one and are counted
    // in flattened_, so that GroupClose can pair their braces first: with flattened_ at 2, two
    // closing braces bring it to 0 and the third pops a real group. The fault is reported when the
    // count leaves 0, not for each group.
    if (stack_.size() >= MaxGroupDepth || flattened_ > 0) {
        if (flattened_++ == 0) ReportFault(faults_, QRVL_NESTING_TOO_DEEP, offset);
        return;
    }
    // The group starts as a copy of the one around it, and closing it brings the old state back
    // with no undo step. The standard lets push_back take an element of the same vector, even when
    // it reallocates.
    stack_.push_back(stack_.back());
}

// Pairs a closing brace with what it closes: first a group too deep to have a state, then a real
// group. With the base state alone left, the brace closes nothing; it is reported unless the rest
// of the input is being dropped already.
void Reader::GroupClose(std::uint64_t offset) {
    skip_ = 0;
    starNext_ = false;
    groupStart_ = false;
    if (flattened_ > 0) {
        --flattened_;
        return;
    }
    if (stack_.size() == 1) {
        if (!droppingRest_) ReportFault(faults_, QRVL_STACK_UNDERFLOW, offset);
        return;
    }
    // Kept before the pop, since AfterDocumentEnd needs the state of the outermost group if the
    // RTF turns out to go on.
    if (stack_.size() == 2) closedDocument_ = stack_.back();
    PopGroup(offset);
    if (stack_.size() == 1) documentClosed_ = true;
}

// Ends whatever the innermost group began. The ...Depth_ members hold the stack size at which
// something was opened, or 0 when nothing is, so a match with depth means that this group owns it.
// Steps that need the group's own state run before pop_back; steps that write into the surrounding
// text, such as a note's mark or a bookmark's id, run after it.
void Reader::PopGroup(std::uint64_t offset) {
    GroupState& g = Top();
    // A sequence still waiting for its bytes ends with the group.
    if (DecoderPending(decoder_) || highSurrogate_ != 0) {
        // Asked for while the group is still on the stack, so the leftover goes where the group's
        // text went. A null target (dropped text) still empties the decoder, so that nothing leaks
        // into the parent's text.
        std::string* target = TextTarget();
        FlushDecoder(target);
        if (highSurrogate_ != 0 && target) AppendCodePoint(rtf::ReplacementChar, *target);
        highSurrogate_ = 0;
    }
    const std::size_t depth = stack_.size();
    // Before the pop, because a picture without bytes is entered here, and PrepareText then reads
    // the link, look and spans of Top().
    if (pictureDepth_ == depth) EndPicture(offset);
    if (g.dest == Dest::FontTable) {
        // The last entry may lack its semicolon; its group's end commits it then. The depth test
        // keeps a group nested inside the entry from ending it early.
        if (fontOpen_ && fontGroupDepth_ == depth) CommitFont(offset);
    }
    const Dest closing = g.dest;
    stack_.pop_back();
    // Equal destinations mean that a group inside the table closed and the table goes on. Before
    // the document has started no sort is needed here, as StartDocument does it.
    if (started_ && closing != Top().dest) SortLateTable(closing);
    if (bookmarkDepth_ == depth) EndBookmark();
    if (levelTextDepth_ == depth) {
        // levelIndex_ is -1 until the list's first \listlevel and stops at MaxListLevels, so a
        // text belonging to no stored level is left out.
        if (levelIndex_ >= 0 && levelIndex_ < MaxListLevels)
            listDef_.levels[static_cast<std::size_t>(levelIndex_)].text = levelText_;
        levelTextDepth_ = 0;
    }
    if (listGroupDepth_ == depth) {
        if (TableRoom(lists_.lists.size(), offset)) lists_.lists.push_back(listDef_);
        listGroupDepth_ = 0;
    }
    if (overrideDepth_ == depth) {
        if (TableRoom(lists_.overrides.size(), offset)) lists_.overrides.push_back(override_);
        overrideDepth_ = 0;
    }
    if (pnGroupDepth_ == depth) pnGroupDepth_ = 0;
    if (propValueDepth_ == depth) {
        // Inside an open picture the description is that picture's alt text. Otherwise it is the
        // shape's, which EnterPicture falls back to for a picture with no alt text of its own.
        if (propName_ == "wzDescription") (pictureDepth_ != 0 ? picture_.alt : shapeAlt_) = propValue_;
        propValueDepth_ = 0;
    }
    // Remembers which group held the \shppict, to recognise its twin. A \shppict at depth 3 sets
    // shppictParent_ to 2; a \nonshppict whose group is also at depth 3 finds 3 - 1 = 2 and is
    // skipped. PrepareText and ParagraphEnd clear the flag, so text between the two breaks the
    // pair.
    if (shppictDepth_ == depth) {
        shppictDepth_ = 0;
        afterShppict_ = true;
        shppictParent_ = depth - 1;
    }
    if (shapeDepth_ == depth) shapeDepth_ = 0;
    if (pibDepth_ == depth) pibDepth_ = 0;
    if (!fields_.empty() && fields_.back().depth == depth) fields_.pop_back();
    // After the pop, Top() is the group around the note, which is where EndNote has to write the
    // mark.
    if (sideDepth_ == depth) EndNote();
    // The header's or footer's last text and open blocks must go out before its own block is left,
    // or the events would not nest.
    if (asideDepth_ == depth) {
        FlushText();
        CloseFlow(aside_);
        events_.leaveBlock(events_.user, asideKind_);
        asideDepth_ = 0;
    }
}

// After the outermost group has closed, a control word or a group that
// comes before any control byte means the RTF goes on (a stray brace
// closed the document early): it is read in the document's group again,
// with the text held since, as written. Other bytes (padding, junk) are
// dropped. Returns true when the token is dropped.
bool Reader::AfterDocumentEnd(std::uint64_t offset) {
    if (droppingRest_) {
        ReportDropped(offset);
        return true;
    }
    // From here the token that called is handled as if the document had not closed: returning
    // false tells the caller to go on with it.
    documentClosed_ = false;
    // The document's look goes on; its fields, link and notes ended with it.
    GroupState resumed = closedDocument_;
    // These refer to entries of fields_ that were popped with their groups, and an old field
    // number would index past the end of fields_.
    resumed.field = 0;
    resumed.link = 0;
    if (resumed.dest != Dest::Body || resumed.flow != Flow::Main) resumed = stack_.back();
    // This makes the stack size 2 again, so a later closing brace ends the document once more and
    // the same test can run again.
    stack_.push_back(resumed);
    ReportFault(faults_, QRVL_TEXT_AFTER_END, afterEndStart_ != NoOffset ? afterEndStart_ : offset);
    afterEndStart_ = NoOffset;
    if (!afterEnd_.empty()) {
        // Read once the group is back on the stack, since ReadText writes to the destination of
        // Top(). The buffer is emptied first, so a second early end starts with nothing held.
        const std::string held = std::move(afterEnd_);
        afterEnd_.clear();
        ReadText(reinterpret_cast<const unsigned char*>(held.data()), held.size());
    }
    return false;
}

// Text after the outermost group has closed: held until a control word or
// a group says the RTF goes on; a control byte (NUL and the other C0
// controls but tab, CR and LF) or more than MaxAfterEndHold bytes say it
// is junk.
void Reader::AfterEndText(const unsigned char* bytes, std::size_t size, std::uint64_t offset) {
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = bytes[i];
        if (!droppingRest_ && c < 0x20 && c != '\t' && c != '\r' && c != '\n') DropAfterEnd();
        // DropAfterEnd may have been called for this very byte, so it and the rest of the block
        // come through here. Padding goes unreported, and ReportDropped lets one report through.
        if (droppingRest_) {
            if (!IsPadding(&c, 1)) ReportDropped(offset + i);
            continue;
        }
        // Offset of the first byte that is not padding, so that a fault points at the text and not
        // at the line ends before it.
        if (afterEndStart_ == NoOffset && !IsPadding(&c, 1)) afterEndStart_ = offset + i;
        afterEnd_ += static_cast<char>(c);
        if (afterEnd_.size() > MaxAfterEndHold) DropAfterEnd();
    }
}

// Gives up on the bytes after the document's end. Held text is reported at its first real byte; if
// nothing but padding was held, afterEndStart_ is NoOffset and no fault is raised, which is the
// usual end of a well-formed file.
void Reader::DropAfterEnd() {
    droppingRest_ = true;
    if (afterEndStart_ != NoOffset) ReportDropped(afterEndStart_);
    afterEndStart_ = NoOffset;
    afterEnd_.clear();
    afterEnd_.shrink_to_fit();
}

void Reader::ReportDropped(std::uint64_t offset) {
    if (reportedDrop_) return;
    reportedDrop_ = true;
    ReportFault(faults_, QRVL_TEXT_AFTER_END, offset, "bytes after the document's last closing brace were dropped");
}

// Ends the document whatever state the input stopped in; a second call does nothing. Open groups
// are popped first, which ends their notes, headers and pictures, and the main flow is closed
// last.
void Reader::Finish(std::uint64_t offset) {
    if (finished_) return;
    finished_ = true;
    // Text still held was followed by no control word or group, so it is dropped, and reported if
    // it was more than padding.
    if (documentClosed_) DropAfterEnd();
    if (stack_.size() > 1 || flattened_ > 0) {
        ReportFault(faults_, QRVL_UNMATCHED_BRACE, offset);
        // Flattened groups have no state to pop, so their count is just cleared.
        flattened_ = 0;
        while (stack_.size() > 1) PopGroup(offset);
    }
    // With no target, the first byte of an unfinished character outside every group is thrown
    // away.
    FlushDecoder(nullptr);
    // Input without text has not started the document yet; enterDocument must come before
    // leaveDocument even for an empty page.
    StartDocument();
    FlushText();
    CloseFlow(main_);
    events_.leaveDocument(events_.user);
}

// ---------------------------------------------------------------- control words

bool Reader::SkipFallback() {
    if (skip_ == 0) return false;
    --skip_;
    return true;
}

void Reader::ControlWord(std::string_view name, bool hasParameter, std::int32_t parameter, std::uint64_t offset) {
    // A \* marks the next token alone, so it is taken and cleared before any of the returns below.
    const bool star = starNext_;
    starNext_ = false;
    offset_ = offset;
    groupStart_ = false;
    if (documentClosed_ && stack_.size() == 1 && AfterDocumentEnd(offset)) return;
    if (SkipFallback()) return;
    GroupState& g = Top();
    if (g.dest == Dest::Skip) return;
    if (g.dest == Dest::Upr) {
        if (name == "ud") g.dest = g.outerDest;
        return;
    }
    if (g.dest == Dest::Created || g.dest == Dest::Revised) {
        if (!star) InfoTimeWord(g.dest == Dest::Created ? created_ : revised_, name, parameter);
        return;
    }
    if (g.dest == Dest::ColorTable) {
        if (star) g.dest = Dest::Skip;
        if (options_.look && !star) ColorWord(name, parameter);
        return;
    }
    const Keyword* k = FindKeyword(name);
    // Tried for words FindKeyword does not know, and inside groups only: a look set on the base
    // state would have no group end to undo it.
    if (!k && options_.look && stack_.size() > 1) {
        if (const LookKeyword* word = FindLookKeyword(name)) {
            LookWord(*word, hasParameter, parameter);
            return;
        }
    }
    // A destination outside every group has no group end to close it: it
    // would swallow the rest of the input, so it is ignored.
    if (stack_.size() == 1 && (star || (k && k->action == Action::Destination))) return;
    // An unknown word without the star is ignored and the text after it is read as usual, which is
    // how RTF lets old readers pass over new words.
    if (!k || (star && k->action != Action::Destination)) {
        // A destination marked \* that we do not know is dropped whole.
        if (star) g.dest = Dest::Skip;
        return;
    }
    // A switch word alone or with a parameter other than 0 turns its property on: \b and \b1 do,
    // \b0 turns it off.
    const bool on = !hasParameter || parameter != 0;
    if (g.dest == Dest::FontTable && k->action != Action::Destination) {
        FontTableWord(k->action, parameter, offset);
        return;
    }
    if ((g.dest == Dest::ListTable || g.dest == Dest::ListOverrideTable) && k->action != Action::Destination) {
        if (k->action == Action::ListWord) ListTableWord(static_cast<ListWordKind>(k->value), parameter);
        return;
    }
    if (g.dest == Dest::Pn && k->action != Action::Destination) {
        // The numbering must outlast the \pn group, so it is written to the group around it. The
        // group at depth n is stack_[n - 1], so the one around it is stack_[n - 2]; a \pn at depth
        // 3 writes to stack_[1].
        if (k->action == Action::PnWord && pnGroupDepth_ >= 2) PnWord(stack_[pnGroupDepth_ - 2], k->value, parameter);
        return;
    }
    if (g.dest == Dest::StyleSheet && k->action != Action::Destination) {
        if (k->action == Action::Span && on) {
            // The spans the style turns on.
            OpenStyleEntry();
            lookStyle_.spans = static_cast<std::uint16_t>(lookStyle_.spans | (1u << k->value));
        }
        StyleSheetWord(k->action, parameter);
        return;
    }
    switch (g.dest) {
    case Dest::Picture:
        // Once the first byte has come, the picture's info has been sent with enterPicture, so
        // later size and format words are left out.
        if (k->action == Action::PictWord && !pictureEntered_) PictureWord(picture_, k->value, parameter);
        [[fallthrough]];
    case Dest::PicProp:
    case Dest::ShapeProp:
    case Dest::PictOnly:
        if (k->action == Action::Destination) Destination(static_cast<Dest>(k->value));
        return;
    case Dest::PropName:
    case Dest::PropValue:
        // A value's text: characters and the words that make them.
        if (k->action != Action::Destination && k->action != Action::Character && k->action != Action::Unicode &&
            k->action != Action::UnicodeSkip && k->action != Action::Font)
            return;
        break;
    default: break;
    }
    switch (k->action) {
    case Action::Destination: Destination(static_cast<Dest>(k->value)); break;
    case Action::Span: {
        // The keyword's value is the SpanKind number, so one case serves all the plain on and off
        // spans.
        const auto bit = static_cast<std::uint16_t>(1u << k->value);
        g.spans = static_cast<std::uint16_t>(on ? g.spans | bit : g.spans & ~bit);
        break;
    }
    case Action::UnderlineOff: g.spans = static_cast<std::uint16_t>(g.spans & ~Bit(SpanKind::Underline)); break;
    case Action::Superscript:
        // Superscript and subscript exclude each other: turning one on turns the other off, while
        // turning one off leaves the other alone.
        g.spans = static_cast<std::uint16_t>(on ? (g.spans | Bit(SpanKind::Superscript)) & ~Bit(SpanKind::Subscript)
                                                : g.spans & ~Bit(SpanKind::Superscript));
        break;
    case Action::Subscript:
        g.spans = static_cast<std::uint16_t>(on ? (g.spans | Bit(SpanKind::Subscript)) & ~Bit(SpanKind::Superscript)
                                                : g.spans & ~Bit(SpanKind::Subscript));
        break;
    case Action::NoSuperSub:
        g.spans = static_cast<std::uint16_t>(g.spans & ~(Bit(SpanKind::Superscript) | Bit(SpanKind::Subscript)));
        break;
    case Action::Hidden: g.hidden = on; break;
    case Action::Deleted: g.deleted = on; break;
    case Action::Plain:
        g.chr = CharLook{};
        g.spans = 0;
        g.hidden = false;
        g.deleted = false;
        g.font = -1;
        g.lang = 0;
        break;
    case Action::Pard:
        // Resets the paragraph's properties, its list and numbering included, but no character
        // formatting; that is what \plain does. hasLs is cleared apart from ls, since 0 is a
        // number \ls may give.
        g.para = ParaLook{};
        borders_.paraSides = 0;
        g.rtl = false;
        g.inTable = false;
        g.style = 0;
        g.outline = -1;
        g.itap = 0;
        g.ls = 0;
        g.hasLs = false;
        g.ilvl = 0;
        g.pnKind = 0;
        g.pnLevel = 0;
        g.pnStart = 1;
        g.pnFormat = NumberFormat::Decimal;
        break;
    case Action::Character: Character(static_cast<char32_t>(k->value)); break;
    case Action::ParagraphEnd: ParagraphEnd(true); break;
    case Action::PageEnd:
        // Other words share this action, but \page alone asks for a break, and in the body alone.
        // The flag waits for ParagraphLook to put it on the next paragraph opened.
        if (options_.look && name == "page" && IsTextDest(g.dest) && g.flow == Flow::Main) pageBreak_ = true;
        ParagraphEnd(false);
        break;
    case Action::Line: LineBreak(); break;
    case Action::Cell: CellEnd(false); break;
    case Action::Row: RowEnd(false); break;
    case Action::NestCell: CellEnd(true); break;
    case Action::NestRow: RowEnd(true); break;
    case Action::ListWord:
        if (k->value == static_cast<std::int32_t>(ListWordKind::Number)) {
            g.ls = parameter;
            g.hasLs = true;
        }
        if (k->value == static_cast<std::int32_t>(ListWordKind::LevelIndex)) g.ilvl = parameter;
        break;
    case Action::PnWord: PnWord(g, k->value, parameter); break;
    // A negative depth would turn into a huge one when cast to size_t in ParagraphDepth.
    case Action::TableDepth: g.itap = parameter < 0 ? 0 : parameter; break;
    case Action::RowDefaults:
    case Action::CellBoundary:
    case Action::CellMergeFlag:
    case Action::HeaderRow:
    // A merge flag's bit comes from the keyword table, while the other row words carry their value
    // in the parameter.
    case Action::RowLeft: RowDefWord(k->action, k->action == Action::CellMergeFlag ? k->value : parameter); break;
    case Action::InTable: g.inTable = true; break;
    case Action::RtlParagraph: g.rtl = true; break;
    case Action::LtrParagraph: g.rtl = false; break;
    case Action::Font:
        // The font is kept twice: chr.font for the look of the text, and, through SelectFont,
        // g.font for choosing the code page.
        g.chr.font = parameter;
        SelectFont(parameter, offset);
        break;
    case Action::DefaultFont: defaultFont_ = parameter; break;
    case Action::Charset:
    case Action::FontCodePage: break; // only inside the font table
    case Action::DocCodePage: docCodePage_ = k->value; break;
    case Action::AnsiCodePage: {
        const int page = rtf::CodePageFromParameter(parameter);
        if (page == 0) break; // the document's own page
        if (rtf::IsSupportedCodePage(page))
            docCodePage_ = page;
        else
            ReportFault(faults_, QRVL_UNKNOWN_CODE_PAGE, offset);
        break;
    }
    case Action::Language: g.lang = parameter; break;
    case Action::DefaultLang: defaultLang_ = parameter; break;
    case Action::UnicodeSkip: g.uc = static_cast<std::uint8_t>(std::clamp<std::int32_t>(parameter, 0, 255)); break;
    case Action::Unicode: UnicodeChar(parameter); break;
    case Action::NoteMark: NoteMark(); break;
    case Action::EndnoteFlag:
        // After the note has its label the kind can't change any more, as LabelNote has already
        // counted it among the footnotes or the endnotes.
        if (g.flow == Flow::Note && !noteLabelled_) noteEndnote_ = true;
        break;
    // The value packs two things: bit 16 chooses endnotes and the low four bits are the number
    // format. A value of 18 sets format 2 for endnotes.
    case Action::NoteFormat: noteFormat_[(k->value & 16) ? 1 : 0] = static_cast<NumberFormat>(k->value & 15); break;
    case Action::NoteStart: noteStart_[k->value] = parameter; break;
    case Action::Field: StartField(); break;
    case Action::Style:
        g.style = parameter;
        if (options_.look) ApplyStyle(false, parameter);
        break;
    case Action::OutlineLevel: g.outline = parameter; break;
    case Action::BasedOn:  // only in the style sheet
    case Action::PictWord: // only in \pict
        break;
    }
}

void Reader::ControlSymbol(unsigned char symbol, std::uint64_t offset) {
    if (documentClosed_ && stack_.size() == 1 && AfterDocumentEnd(offset)) return;
    // \* marks a destination only as the first thing in its group; written
    // anywhere else it marks nothing.
    if (symbol == '*') {
        // groupStart_ is true just after an opening brace and is cleared by whatever comes next,
        // so a second \* in a row marks nothing either.
        starNext_ = groupStart_;
        groupStart_ = false;
        return;
    }
    starNext_ = false;
    groupStart_ = false;
    if (SkipFallback()) return;
    const Dest dest = Top().dest;
    // Left before the switch, so an unknown symbol in text that is dropped raises no fault.
    if (dest == Dest::Skip || dest == Dest::Upr) return;
    switch (symbol) {
    // These go through TextBytes and not Character, because style and font names are collected
    // there; TextTarget has no buffer for them.
    case '\\':
    case '{':
    case '}': TextBytes(&symbol, 1); break;
    case '~': Character(0x00A0); break;
    case '_': Character(0x2011); break;
    case '-': Character(0x00AD); break;
    case '\t': Character(0x0009); break;
    case '\r':
    case '\n': ParagraphEnd(true); break;
    case ':': // index subentry
    case '|': // formula character
        break;
    default: ReportFault(faults_, QRVL_UNKNOWN_SYMBOL, offset); break;
    }
}

// Makes the current group a destination if that destination may stand where it is. One that may
// not turns the group to Skip, so its text is dropped instead of landing in the page. The change
// ends with the group, as the parent kept its own copy. Where something has to be finished later,
// the stack size is noted for PopGroup to find.
void Reader::Destination(Dest dest) {
    GroupState& g = Top();
    switch (dest) {
    case Dest::ListTable:
    case Dest::ListOverrideTable: g.dest = dest; break;
    case Dest::LevelText:
        if (g.dest == Dest::ListTable) {
            g.dest = dest;
            levelText_.clear();
            levelTextDepth_ = stack_.size();
        } else {
            g.dest = Dest::Skip;
        }
        break;
    case Dest::ListText:
        if (IsTextDest(g.dest)) {
            g.dest = dest;
            listText_.clear();
        } else {
            g.dest = Dest::Skip;
        }
        break;
    case Dest::Pn:
        if (IsTextDest(g.dest)) {
            g.dest = dest;
            pnGroupDepth_ = stack_.size();
            pnBefore_.clear();
            pnAfter_.clear();
        } else {
            g.dest = Dest::Skip;
        }
        break;
    case Dest::PnBefore:
    case Dest::PnAfter: g.dest = g.dest == Dest::Pn ? dest : Dest::Skip; break;
    case Dest::TableProps:
        // A nested row's definition; some writers put the nested cells'
        // text in it too, which is kept.
        if (!IsTextDest(g.dest)) {
            g.dest = Dest::Skip;
        } else {
            if (g.dest == Dest::Body) g.dest = Dest::Keep;
            // Tells RowDefWord that a \trowd in this group describes a nested row, at level 2 or
            // deeper.
            g.tableProps = true;
        }
        break;
    case Dest::StyleSheet:
        g.dest = dest;
        styleOpen_ = false;
        break;
    case Dest::ColorTable:
        g.dest = dest;
        // A second table replaces the first.
        lookTables_.colors.clear();
        color_ = 0;
        colorGiven_ = false;
        break;
    case Dest::FontTable:
    case Dest::Info:
    case Dest::Skip: g.dest = dest; break;
    case Dest::Title:
    case Dest::Author:
    case Dest::Subject:
    case Dest::Keywords:
    case Dest::Created:
    // Valid directly inside \info; elsewhere the group is dropped, so a stray \title can't put its
    // text in the page.
    case Dest::Revised: g.dest = g.dest == Dest::Info ? dest : Dest::Skip; break;
    case Dest::Keep:
        if (g.dest == Dest::Body) g.dest = Dest::Keep;
        break;
    case Dest::Upr:
        g.outerDest = g.dest;
        g.dest = Dest::Upr;
        break;
    case Dest::Ud: break; // only inside \upr
    case Dest::Footnote:
        if (!IsTextDest(g.dest)) {
            g.dest = Dest::Skip;
        } else if (g.flow != Flow::Note) {
            // A \footnote inside a note does not get here: its text simply joins the note already
            // open. Text read so far is flushed, so that it comes before the note's block.
            StartDocument();
            FlushText();
            ++noteCount_;
            // A note with a \chftn just before it in the body takes an automatic number; any other
            // note has a custom mark that the text shows itself. The answer decides in LabelNote
            // whether the note counts and in EndNote whether a reference is written.
            noteAuto_ = pendingMark_ && g.flow == Flow::Main;
            pendingMark_ = false;
            noteEndnote_ = false;
            noteLabelled_ = false;
            noteLabel_.clear();
            events_.enterBlock(events_.user, BlockKind::Note, BlockInfo{});
            // The note gets an empty flow of its own. The body's paragraph, spans and link stay
            // open in main_ and go on after the note.
            note_ = FlowState{};
            g.flow = Flow::Note;
            g.link = 0;
            g.dest = Dest::Footnote;
            sideDepth_ = stack_.size();
        }
        break;
    case Dest::Header:
    case Dest::Footer:
        // Headers and footers are read from the body alone and when asked for; one inside a note
        // or another header is dropped.
        if (!options_.keepHeaders || g.flow != Flow::Main || !IsTextDest(g.dest)) {
            g.dest = Dest::Skip;
        } else {
            StartDocument();
            FlushText();
            asideKind_ = dest == Dest::Header ? BlockKind::Header : BlockKind::Footer;
            events_.enterBlock(events_.user, asideKind_, BlockInfo{});
            aside_ = FlowState{};
            g.flow = Flow::Aside;
            g.link = 0;
            g.dest = dest;
            asideDepth_ = stack_.size();
        }
        break;
    case Dest::FieldInst:
        // g.field must not be 0 here: TextTarget uses fields_[g.field - 1] for an instruction's
        // text.
        if (g.field != 0 && (IsTextDest(g.dest) || g.dest == Dest::FieldInst))
            g.dest = Dest::FieldInst;
        else
            g.dest = Dest::Skip;
        break;
    case Dest::FieldResult: FieldResult(); break;
    case Dest::Bookmark:
        if (!IsTextDest(g.dest)) {
            g.dest = Dest::Skip;
        } else {
            // A bookmark still open is finished first, or clearing the buffer would lose its name.
            if (bookmarkDepth_ != 0) EndBookmark();
            g.dest = Dest::Bookmark;
            bookmark_.clear();
            bookmarkDepth_ = stack_.size();
        }
        break;
    case Dest::Picture:
        // A shape that has shown its own picture shows it once: its text
        // may hold the same picture again (an object's preview).
        if ((IsTextDest(g.dest) || g.dest == Dest::PictOnly) && !g.hidden && !g.deleted && pictureDepth_ == 0 &&
            writer_.enterPicture && !(shapeDepth_ != 0 && shapePib_)) {
            // The test above asks writer_ for enterPicture, since events_ may be the table hold's
            // set just now. The picture is only prepared here; it is entered at its first byte,
            // when its size and format words have been read.
            g.dest = Dest::Picture;
            picture_ = PictureProps{};
            pictureDepth_ = stack_.size();
            pictureEntered_ = false;
            hex_ = HexDecoder{};
        } else {
            g.dest = Dest::Skip;
        }
        break;
    case Dest::PicProp: g.dest = g.dest == Dest::Picture ? dest : Dest::Skip; break;
    case Dest::Shape:
        // Only the outermost shape is tracked. A shape inside it shares its flags and alt text, so
        // a picture shown by either counts for both.
        if (IsTextDest(g.dest) && shapeDepth_ == 0) {
            shapeDepth_ = stack_.size();
            shapePicture_ = false;
            shapePib_ = false;
            shapeAlt_.clear();
        }
        break;
    case Dest::ShpPict:
    case Dest::NonShpPict:
        // The twin of a \shppict that has just ended is the same picture again.
        if ((!IsTextDest(g.dest) && g.dest != Dest::PictOnly) ||
            (dest == Dest::NonShpPict && afterShppict_ && shppictParent_ == stack_.size() - 1)) {
            g.dest = Dest::Skip;
            break;
        }
        if (g.dest == Dest::Body) g.dest = Dest::Keep;
        if (dest == Dest::ShpPict && shppictDepth_ == 0) shppictDepth_ = stack_.size();
        break;
    case Dest::ShapeResult:
        // What a shape looks like drawn: only its picture, and only when the
        // shape has not shown one already (its text came with \shptxt).
        if ((IsTextDest(g.dest) || g.dest == Dest::PictOnly) && !(shapeDepth_ != 0 && shapePicture_))
            g.dest = Dest::PictOnly;
        else
            g.dest = Dest::Skip;
        break;
    case Dest::ShapeProp:
        if ((shapeDepth_ != 0 && IsTextDest(g.dest)) || g.dest == Dest::PicProp) {
            g.dest = Dest::ShapeProp;
            propName_.clear();
        } else {
            g.dest = Dest::Skip;
        }
        break;
    case Dest::PropName:
        g.dest = g.dest == Dest::ShapeProp ? dest : Dest::Skip;
        if (g.dest == dest) propName_.clear();
        break;
    case Dest::PropValue: {
        const bool inShape = g.dest == Dest::ShapeProp;
        if (inShape && propName_ == "pib" && pictureDepth_ == 0) {
            // PictOnly drops text but still lets a \pict group through, and pibDepth_ lets
            // EndPicture note that the shape has shown its own picture.
            g.dest = Dest::PictOnly; // the shape's picture
            pibDepth_ = stack_.size();
        } else if (inShape && propName_ == "wzDescription" && propValueDepth_ == 0) {
            g.dest = Dest::PropValue;
            propValue_.clear();
            propValueDepth_ = stack_.size();
        } else {
            g.dest = Dest::Skip;
        }
        break;
    }
    case Dest::PictOnly:
    case Dest::Body: break;
    }
}

// ---------------------------------------------------------------- fields and bookmarks

void Reader::StartField() {
    GroupState& g = Top();
    // Past the depth limit no field is opened and g.field keeps pointing at the outer one, so a
    // deeper instruction's text joins the outer field's.
    if (fields_.size() >= MaxFieldDepth || (!IsTextDest(g.dest) && g.dest != Dest::FieldInst)) return;
    // A field in a group of its own; a second \field in the same group
    // replaces the first.
    OpenField f;
    f.depth = stack_.size();
    f.outer = g.field;
    // The replaced field's outer is taken over, because g.field at this point names the field
    // being replaced and not the one around it.
    if (!fields_.empty() && fields_.back().depth == stack_.size()) {
        f.outer = fields_.back().outer;
        fields_.pop_back();
    }
    fields_.push_back(std::move(f));
    // Numbered from 1, as 0 means no field: fields_[g.field - 1] is the group's field.
    g.field = static_cast<std::uint32_t>(fields_.size());
}

// \fldrslt: the result is the document's text; inside an instruction it is
// part of the outer field's instruction. A HYPERLINK field's result is a
// link when its address may be one.
void Reader::FieldResult() {
    GroupState& g = Top();
    if (g.dest == Dest::FieldInst) {
        // The inner field's result becomes part of the outer instruction. With field 2 opened
        // inside the instruction of field 1, g.field goes from 2 back to 1, and the result's text
        // is appended to fields_[0].instruction. With no outer field there is nowhere to put it,
        // so it is skipped.
        if (g.field != 0) g.field = fields_[g.field - 1].outer;
        if (g.field == 0) g.dest = Dest::Skip;
        return;
    }
    if (!IsTextDest(g.dest)) {
        g.dest = Dest::Skip;
        return;
    }
    if (g.dest == Dest::Body) g.dest = Dest::Keep;
    if (g.field == 0) return;
    OpenField& f = fields_[g.field - 1];
    // The instruction is parsed once. A second \fldrslt in the same field finds the serial set and
    // carries on the same link.
    if (f.linkSerial == 0) {
        const FieldInstruction instruction = ParseFieldInstruction(f.instruction);
        if (instruction.kind != FieldKind::Hyperlink) return;
        std::string href;
        // An address that AddressHref turns down gives no link, and the result stays in the page
        // as plain text.
        if (!instruction.address.empty() && !AddressHref(instruction.address, href)) return;
        // The place becomes the fragment. Without an address the href is just "#" and the id, a
        // link inside the page.
        if (!instruction.place.empty()) {
            href += '#';
            href += AnchorId(anchors_, instruction.place);
        }
        if (href.empty()) return;
        f.href = std::move(href);
        f.title = instruction.title;
        // A serial and not the field's index: two links in a row can both sit at the same index of
        // fields_, and PrepareText must still see that the link has changed.
        f.linkSerial = ++linkSerial_;
    }
    g.link = f.linkSerial;
}

// Searches from the innermost field out, and returns null once the field's group has closed. The
// serial must not be 0, which would match a field that is no link; SyncLink returns before that.
const OpenField* Reader::FindLink(std::uint32_t serial) const {
    for (auto it = fields_.rbegin(); it != fields_.rend(); ++it)
        if (it->linkSerial == serial) return &*it;
    return nullptr;
}

// A bookmark's name has been read: its id goes on the next block of the
// flow, or on an empty element where the text stands.
void Reader::EndBookmark() {
    bookmarkDepth_ = 0;
    if (bookmark_.empty()) return;
    const std::string& id = AnchorId(anchors_, bookmark_);
    bookmark_.clear();
    // An id may stand once in a page, so the first bookmark with this id gets it and later ones
    // are ignored.
    if (!anchors_.written.insert(id).second) return;
    FlowState& flow = CurrentFlow();
    // With no paragraph open the id waits for OpenParagraph, which puts the first one on the block
    // itself and the others in empty elements.
    if (!flow.paragraph) {
        flow.pendingIds.push_back(id);
        return;
    }
    StartDocument();
    FlushText();
    events_.anchor(events_.user, id);
}

// ---------------------------------------------------------------- styles

int HeadingLevelOfName(std::string_view name) {
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    // Accepts "heading", in upper or lower case, then a number from 1 to 9, with spaces around and
    // between. " Heading 3 " gives 3; "heading 10" and "heading 1 char" give 0.
    constexpr std::string_view Word = "heading";
    if (name.size() < Word.size() + 1) return 0;
    for (std::size_t i = 0; i < Word.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != Word[i]) return 0;
    }
    name.remove_prefix(Word.size());
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    // Two characters at most, so the sum below can't overflow; "12" still gets through to be
    // refused as out of range.
    if (name.empty() || name.size() > 2) return 0;
    int level = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return 0;
        level = level * 10 + (c - '0');
    }
    return level >= 1 && level <= 9 ? level : 0;
}

// Words in a style sheet entry; each entry starts with its group.
void Reader::OpenStyleEntry() {
    // Does nothing while an entry is open, so callers may call it before each word. CommitStyle
    // closes the entry at its semicolon.
    if (styleOpen_) return;
    styleOpen_ = true;
    style_ = StyleEntry{};
    styleName_.clear();
    lookStyle_ = LookStyle{};
    borders_ = BorderCursor{};
}

void Reader::StyleSheetWord(Action action, std::int32_t parameter) {
    OpenStyleEntry();
    switch (action) {
    // An entry is built twice over: style_ serves heading levels, lookStyle_ the page's look. Both
    // need the number and the parent to follow \sbasedon.
    case Action::Style: style_.number = lookStyle_.number = parameter; break;
    case Action::OutlineLevel: style_.outline = parameter; break;
    case Action::BasedOn: style_.basedOn = lookStyle_.basedOn = parameter; break;
    case Action::Font:
        lookStyle_.chr.font = parameter;
        // The set bits tell a font the style names from one left at its default, so that
        // ApplyStyle overlays only what was given.
        lookStyle_.set |= FieldFont;
        break;
    default: break;
    }
}

// Whether a table of entries holds one more; past its limit the first
// entry left out is reported.
bool Reader::TableRoom(std::size_t entries, std::uint64_t offset) {
    if (entries < MaxTableEntries) return true;
    // tableFull_ is shared by the font, style and list tables, so one fault is raised however many
    // of them fill up.
    if (entries == MaxTableEntries && !tableFull_) {
        tableFull_ = true;
        ReportFault(faults_, QRVL_SIZE_LIMIT, offset,
                    "a font, style or list table is too long; its last entries were left out");
    }
    return false;
}

// A table read after the first text is sorted when it ends (before, at
// the document's start), so that its entries are found by number.
void Reader::SortLateTable(Dest table) {
    // Styles need no sort here: HeadingLevel sorts its own list when it is next asked.
    if (table == Dest::FontTable && options_.look) SortFaces(lookTables_.fonts);
    if (table == Dest::ListTable || table == Dest::ListOverrideTable) SortLists(lists_);
}

void Reader::CommitStyle() {
    styleOpen_ = false;
    // The two lists grow apart: character styles go into sheet_ alone, and without the look only
    // styles_ grows. The longer one is held to the limit.
    if (!TableRoom(std::max(styles_.size(), sheet_.styles.size()), offset_)) return;
    style_.nameLevel = HeadingLevelOfName(styleName_);
    // A character style names no paragraph's heading level.
    if (!lookStyle_.character) {
        styles_.push_back(style_);
        // HeadingLevel searches by halves, so a new entry at the end means sorting again before
        // the next search.
        stylesSorted_ = false;
    }
    if (options_.look) AddStyle(sheet_, lookStyle_);
}

// The heading level of the paragraph being opened (1-9), from its own
// \outlinelevel or its style's (followed through \sbasedon), or from a
// style named "heading N"; 0 for a paragraph that is no heading. Outline
// level 9 is body text.
int Reader::HeadingLevel() {
    const GroupState& g = Top();
    // Outline levels count from 0 and heading levels from 1: \outlinelevel0 gives 1,
    // \outlinelevel8 gives 9, and 9 or more gives 0. The paragraph's own level is final, so 9 also
    // overrides a heading style.
    if (g.outline >= 0) return g.outline < 9 ? g.outline + 1 : 0;
    if (styles_.empty()) return 0;
    // Sorted when first needed and again after a style is added. The sort is stable and
    // lower_bound finds the first match, so a style number given twice keeps its first entry here.
    if (!stylesSorted_) {
        std::stable_sort(styles_.begin(), styles_.end(),
                         [](const StyleEntry& a, const StyleEntry& b) { return a.number < b.number; });
        stylesSorted_ = true;
    }
    std::int32_t number = g.style;
    // The limit ends chains that run in a circle, such as style 1 based on 2 and 2 based on 1.
    for (int step = 0; step < 16; ++step) {
        auto it = std::lower_bound(styles_.begin(), styles_.end(), number,
                                   [](const StyleEntry& e, std::int32_t n) { return e.number < n; });
        if (it == styles_.end() || it->number != number) return 0;
        // An outline level in the style counts before its name, and both count before the style it
        // is based on.
        if (it->outline >= 0) return it->outline < 9 ? it->outline + 1 : 0;
        if (it->nameLevel != 0) return it->nameLevel;
        if (it->basedOn < 0 || it->basedOn == number) return 0;
        number = it->basedOn;
    }
    return 0;
}

// ---------------------------------------------------------------- fonts

void Reader::FontTableWord(Action action, std::int32_t parameter, std::uint64_t offset) {
    switch (action) {
    case Action::Font:
        // \f starts an entry, so one still open without its semicolon is committed before the
        // fields are cleared.
        if (fontOpen_) CommitFont(offset);
        fontOpen_ = true;
        fontGroupDepth_ = stack_.size();
        fontNumber_ = parameter;
        fontCharset_ = 1;
        fontCodePage_ = 0;
        fontName_.clear();
        fontFamily_ = FamilyNone;
        break;
    case Action::Charset: fontCharset_ = parameter; break;
    case Action::FontCodePage: fontCodePage_ = rtf::CodePageFromParameter(parameter); break;
    default: break;
    }
}

void Reader::CommitFont(std::uint64_t offset) {
    fontOpen_ = false;
    FontEntry e;
    e.number = fontNumber_;
    e.symbol = rtf::SymbolFontForName(fontName_, fontCharset_);
    // A code page given for the font counts before its charset. If neither leads to a supported
    // page the entry sets none, and where codePage is 0 SyncDecoder reads the font's text with the
    // document's page.
    if (fontCodePage_ != 0) {
        if (rtf::IsSupportedCodePage(fontCodePage_))
            e.codePage = fontCodePage_;
        else
            ReportFault(faults_, QRVL_UNKNOWN_CODE_PAGE, offset);
    } else {
        const int page = rtf::CodePageForCharset(fontCharset_);
        if (page == -1)
            ReportFault(faults_, QRVL_UNKNOWN_CODE_PAGE, offset);
        else if (page > 0)
            e.codePage = page;
    }
    if (!TableRoom(fonts_.size(), offset)) return;
    fonts_.push_back(e);
    // Also puts FindFont's remembered answer out of use: push_back may have moved the entries that
    // its pointer refers to.
    fontsSorted_ = false;
    if (options_.look) {
        // The name was collected as raw bytes, so the page to read it with is passed along: the
        // font's own, or else the document's. A symbol font's page describes its glyphs and not
        // its name, so 1252 is taken.
        int page = e.codePage != 0 ? e.codePage : docCodePage_;
        if (e.symbol != rtf::SymbolFont::None) page = 1252;
        FontFace face;
        face.number = fontNumber_;
        face.family = FontFamilyValue(fontName_, page, static_cast<GenericFamily>(fontFamily_));
        lookTables_.fonts.push_back(std::move(face));
    }
}

const FontEntry* Reader::FindFont(std::int32_t number) {
    // Text runs ask for the same font again and again.
    if (fontsSorted_ && lookedUp_ && lookedUpNumber_ == number) return lookedUpFont_;
    if (!fontsSorted_) {
        // A number given twice keeps its last entry.
        std::stable_sort(fonts_.begin(), fonts_.end(),
                         [](const FontEntry& a, const FontEntry& b) { return a.number < b.number; });
        // The stable sort leaves equal numbers in input order, and the later one overwrites the
        // earlier. Fonts 0 (A), 1 (B), 0 (C) sort to A, C, B and end as 0 (C), 1 (B).
        std::vector<FontEntry> unique;
        for (const FontEntry& e : fonts_) {
            if (!unique.empty() && unique.back().number == e.number)
                unique.back() = e;
            else
                unique.push_back(e);
        }
        fonts_.swap(unique);
        fontsSorted_ = true;
    }
    auto it = std::lower_bound(fonts_.begin(), fonts_.end(), number,
                               [](const FontEntry& e, std::int32_t n) { return e.number < n; });
    // A miss is remembered too, as null, so repeated text in an unknown font does not search
    // again. The pointer leads into fonts_ and holds until the next CommitFont.
    lookedUp_ = true;
    lookedUpNumber_ = number;
    lookedUpFont_ = it != fonts_.end() && it->number == number ? &*it : nullptr;
    return lookedUpFont_;
}

void Reader::SelectFont(std::int32_t number, std::uint64_t offset) {
    // Set even when the font is unknown: SyncDecoder then finds no entry and falls back to the
    // document's page, not to the font before.
    Top().font = number;
    if (!FindFont(number)) ReportFault(faults_, QRVL_UNKNOWN_FONT, offset);
}

// ---------------------------------------------------------------- text

void Reader::Text(const unsigned char* bytes, std::size_t size, std::uint64_t offset) {
    starNext_ = false;
    groupStart_ = false;
    // Kept for TextBytes, which gets no offset but may commit a font and report a fault in it.
    textOffset_ = offset;
    if (documentClosed_ && stack_.size() == 1) {
        AfterEndText(bytes, size, offset);
        return;
    }
    if (stack_.size() == 1) {
        // Before the first group, padding bytes are no text; the others
        // are kept.
        std::string kept;
        for (std::size_t i = 0; i < size; ++i)
            if (!IsPadding(bytes + i, 1)) kept += static_cast<char>(bytes[i]);
        if (kept.empty()) return;
        ReadText(reinterpret_cast<const unsigned char*>(kept.data()), kept.size());
        return;
    }
    // Taken out before ReadText, so that neither the fallback count nor the text decoder touches a
    // picture's hex digits.
    if (Top().dest == Dest::Picture) {
        PictureText(bytes, size);
        return;
    }
    ReadText(bytes, size);
}

void Reader::ReadText(const unsigned char* bytes, std::size_t size) {
    // Fallback characters after a \u: each byte counts, line ends do not.
    while (skip_ > 0 && size > 0) {
        if (*bytes != '\r' && *bytes != '\n') --skip_;
        ++bytes;
        --size;
    }
    if (size > 0) TextBytes(bytes, size);
}

void Reader::TextBytes(const unsigned char* bytes, std::size_t size) {
    const Dest dest = Top().dest;
    if (dest == Dest::ColorTable) {
        // Semicolons end the colours; the parts come as control words, so other text in the table
        // means nothing.
        if (options_.look)
            for (std::size_t i = 0; i < size; ++i)
                if (bytes[i] == ';') CommitColor();
        return;
    }
    if (dest == Dest::StyleSheet) {
        for (std::size_t i = 0; i < size; ++i) {
            const unsigned char c = bytes[i];
            if (c == ';') {
                if (styleOpen_) CommitStyle();
            } else if (c != '\r' && c != '\n' && styleName_.size() < 256) {
                // A name with no style word before it belongs to style 0, the default, and the
                // call opens an entry for it.
                if (!styleOpen_) StyleSheetWord(Action::Style, 0);
                styleName_ += static_cast<char>(c);
            }
        }
        return;
    }
    if (dest == Dest::FontTable) {
        for (std::size_t i = 0; i < size; ++i) {
            unsigned char c = bytes[i];
            if (c == ';') {
                // The font's name is kept as raw bytes until here, because its charset word may
                // come after part of the name.
                if (fontOpen_) CommitFont(textOffset_);
            } else if (c != '\r' && c != '\n' && fontName_.size() < 256) {
                fontName_ += static_cast<char>(c);
            }
        }
        return;
    }
    std::size_t cap = 0;
    std::string* target = TextTarget(&cap);
    if (!target) return;
    // A cap of 0 means the page's own text, which has no limit. It goes out in pieces of about 64
    // KB, so one long paragraph doesn't pile up in memory.
    if (cap == 0) {
        Decode(bytes, size, *target);
        if (run_.size() >= 64 * 1024) FlushText();
        return;
    }
    // A text with a size limit takes each character that still fits, so
    // that where the input's blocks happen to cut a run changes nothing.
    held_.clear();
    Decode(bytes, size, held_);
    for (std::size_t i = 0; i < held_.size();) {
        const std::size_t n = Utf8Length(static_cast<unsigned char>(held_[i]));
        // With a cap of 256 and 254 bytes taken, a three-byte character is left out whole and a
        // one-byte character after it still goes in. No character is cut in the middle.
        if (target->size() + n <= cap) target->append(held_, i, n);
        i += n;
    }
}

void Reader::HexByte(unsigned char byte, std::uint64_t offset) {
    starNext_ = false;
    groupStart_ = false;
    if (documentClosed_ && stack_.size() == 1 && AfterDocumentEnd(offset)) return;
    if (SkipFallback()) return;
    if (Top().dest == Dest::FontTable) {
        // Raw like the rest of the name, so that both are decoded together in CommitFont.
        if (fontName_.size() < 256) fontName_ += static_cast<char>(byte);
        return;
    }
    if (Top().dest == Dest::LevelText && byte < 0x20) {
        // A level's placeholder (or the text's length): kept as it is.
        if (levelText_.size() < 256) levelText_ += static_cast<char>(byte);
        return;
    }
    std::string* target = TextTarget();
    if (!target) return;
    if (highSurrogate_ != 0) {
        highSurrogate_ = 0;
        AppendCodePoint(rtf::ReplacementChar, *target);
    }
    SyncDecoder(*target);
    if (symbol_ != rtf::SymbolFont::None)
        AppendCodePoint(rtf::DecodeSymbol(symbol_, byte), *target);
    else
        DecodeOne(byte, *target);
}

// A run of binary data counts as one fallback character, whatever its length.
void Reader::Binary() {
    starNext_ = false;
    groupStart_ = false;
    SkipFallback();
}

void Reader::Payload(const unsigned char* bytes, std::size_t size) {
    if (droppingRest_) return;
    // Raw bytes have a meaning in a picture group alone; elsewhere they are dropped, as they are
    // no text.
    if (Top().dest == Dest::Picture) PictureBytes(bytes, size);
}

// ---------------------------------------------------------------- pictures

void Reader::PictureText(const unsigned char* bytes, std::size_t size) {
    // Two digits make a byte, and one more byte may come from a digit left over by the call
    // before: 5 digits after a leftover one give 3 bytes, which is 5 / 2 + 1.
    if (pictureBytes_.size() < size / 2 + 1) pictureBytes_.resize(size / 2 + 1);
    const std::size_t n = HexDecode(hex_, bytes, size, pictureBytes_.data());
    if (n > 0) PictureBytes(pictureBytes_.data(), n);
}

void Reader::PictureBytes(const unsigned char* bytes, std::size_t size) {
    if (!pictureEntered_) EnterPicture();
    events_.pictureData(events_.user, bytes, size);
}

// The picture starts where its first byte comes: its properties are known.
void Reader::EnterPicture() {
    pictureEntered_ = true;
    // The picture stands in the text, so a paragraph, link and spans are opened as for a letter,
    // and the text before it is sent first.
    PrepareText();
    FlushText();
    const std::string_view alt = !picture_.alt.empty() ? picture_.alt
                                 : shapeDepth_ != 0    ? shapeAlt_
                                                       : std::string_view();
    events_.enterPicture(events_.user, MakePictureInfo(picture_, alt));
}

void Reader::EndPicture(std::uint64_t offset) {
    if (!pictureEntered_) EnterPicture(); // no bytes: the placeholder
    events_.leavePicture(events_.user);
    if (hex_.bad > 0) ReportFault(faults_, QRVL_INVALID_HEX, offset);
    pictureDepth_ = 0;
    // What a shape has shown is noted for later groups: shapePicture_ makes its \shprslt skip, and
    // shapePib_ makes its later pictures skip.
    if (shapeDepth_ != 0) shapePicture_ = true;
    if (pibDepth_ != 0) shapePib_ = true;
}

// Returns the string the current group's text is appended to, or null when it is dropped or the
// buffer is full. For page text it first runs PrepareText, which may open a paragraph, so call it
// only with something to write. cap receives the limit, or 0 for none. Callers that pass no cap
// add one character at a time, so a buffer may end a few bytes over its limit.
std::string* Reader::TextTarget(std::size_t* cap) {
    GroupState& g = Top();
    std::size_t limit = 0;
    std::string* target = nullptr;
    switch (g.dest) {
    case Dest::Body:
    case Dest::Keep:
    case Dest::Footnote:
    case Dest::Header:
    case Dest::Footer:
        if (g.hidden || g.deleted) return nullptr;
        PrepareText();
        if (cap) *cap = 0;
        return &run_;
    case Dest::Title: target = &title_, limit = MaxInfoSize; break;
    case Dest::Author: target = &author_, limit = MaxInfoSize; break;
    case Dest::Subject: target = &subject_, limit = MaxInfoSize; break;
    case Dest::Keywords: target = &keywords_, limit = MaxInfoSize; break;
    // Destination allows FieldInst only with g.field above 0, so the index does not wrap.
    case Dest::FieldInst: target = &fields_[g.field - 1].instruction, limit = MaxInstructionSize; break;
    case Dest::Bookmark: target = &bookmark_, limit = MaxInstructionSize; break;
    case Dest::ListText:
        if (g.hidden || g.deleted) return nullptr;
        target = &listText_, limit = MaxInstructionSize;
        break;
    case Dest::LevelText: target = &levelText_, limit = 256; break;
    case Dest::PnBefore: target = &pnBefore_, limit = 256; break;
    case Dest::PnAfter: target = &pnAfter_, limit = 256; break;
    case Dest::PropName: target = &propName_, limit = 64; break;
    case Dest::PropValue: target = &propValue_, limit = MaxDescriptionSize; break;
    default: return nullptr;
    }
    if (target->size() >= limit) return nullptr;
    if (cap) *cap = limit;
    return target;
}

void Reader::Decode(const unsigned char* bytes, std::size_t size, std::string& out) {
    if (highSurrogate_ != 0) {
        highSurrogate_ = 0;
        AppendCodePoint(rtf::ReplacementChar, out);
    }
    SyncDecoder(out);
    if (symbol_ != rtf::SymbolFont::None) {
        for (std::size_t i = 0; i < size; ++i)
            if (bytes[i] != '\r' && bytes[i] != '\n') AppendCodePoint(rtf::DecodeSymbol(symbol_, bytes[i]), out);
        return;
    }
    std::size_t i = 0;
    while (i < size) {
        // The fast path is closed while a character is half read: in code pages such as 932 the
        // second byte may itself be printable ASCII, for example 0x5C.
        if (!rtf::DecoderPending(decoder_)) {
            const auto j = static_cast<std::size_t>(SkipPlainAscii(bytes + i, bytes + size) - bytes);
            out.append(reinterpret_cast<const char*>(bytes + i), j - i);
            i = j;
            if (i == size) break;
        }
        const unsigned char c = bytes[i++];
        // Line ends in RTF only wrap the file and are no text; \par and \line make the breaks.
        if (c == '\r' || c == '\n') continue;
        DecodeOne(c, out);
    }
}

void Reader::DecodeOne(unsigned char byte, std::string& out) {
    // One byte can yield up to two code points, for instance when it shows the byte before it to
    // be broken.
    char32_t cps[2];
    const int n = rtf::DecodeByte(decoder_, byte, cps);
    for (int k = 0; k < n; ++k) AppendCodePoint(cps[k], out);
}

// Ends a multi-byte character whose other bytes will not come. A null out throws the result away
// but still empties the decoder.
void Reader::FlushDecoder(std::string* out) {
    if (!rtf::DecoderPending(decoder_)) return;
    char32_t cps[2];
    const int n = rtf::DecoderFlush(decoder_, cps);
    if (out)
        for (int k = 0; k < n; ++k) AppendCodePoint(cps[k], *out);
}

// Points the decoder at the current font's page (or symbol table).
void Reader::SyncDecoder(std::string& out) {
    const GroupState& g = Top();
    const FontEntry* font = FindFont(g.font >= 0 ? g.font : defaultFont_);
    int page = docCodePage_;
    rtf::SymbolFont symbol = rtf::SymbolFont::None;
    if (font) {
        if (font->codePage != 0) page = font->codePage;
        symbol = font->symbol;
    }
    // Nearly all calls end here. Resetting the decoder when nothing has changed would lose a
    // character that is half read.
    if (page == activeCodePage_ && symbol == symbol_) return;
    // The pending bytes belong to the old page, so they are finished before the decoder is reset
    // to the new one.
    FlushDecoder(&out);
    rtf::DecoderReset(decoder_, page);
    activeCodePage_ = page;
    symbol_ = symbol;
}

void Reader::AppendCodePoint(char32_t cp, std::string& out) {
    if (cp >= 0x20 && cp < 0x7F) {
        out += static_cast<char>(cp);
        return;
    }
    // NUL vanishes without a trace, while other code points not allowed in HTML leave a
    // replacement character.
    if (cp == 0) return;
    if (!rtf::IsHtmlSafeCodePoint(cp)) cp = rtf::ReplacementChar;
    char utf8[4];
    const int n = rtf::EncodeUtf8(cp, utf8);
    out.append(utf8, static_cast<std::size_t>(n));
}

void Reader::Character(char32_t cp) {
    std::string* target = TextTarget();
    if (!target) return;
    // Bytes still waiting come before this character in the input, so they are written first. The
    // code point is Unicode already and needs neither the font's page nor its symbol table.
    FlushDecoder(target);
    if (highSurrogate_ != 0) {
        highSurrogate_ = 0;
        AppendCodePoint(rtf::ReplacementChar, *target);
    }
    AppendCodePoint(cp, *target);
}

void Reader::UnicodeChar(std::int32_t parameter) {
    std::int64_t value = parameter < 0 ? std::int64_t{parameter} + 65536 : parameter;
    if (value < 0 || value > 0x10FFFF) value = rtf::ReplacementChar;
    char32_t cp = static_cast<char32_t>(value);
    // Set before the target is looked at, so that fallback characters are passed over in dropped
    // text too.
    skip_ = Top().uc;
    std::string* target = TextTarget();
    if (!target) {
        highSurrogate_ = 0;
        return;
    }
    FlushDecoder(target);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (highSurrogate_ != 0) AppendCodePoint(rtf::ReplacementChar, *target);
        highSurrogate_ = cp;
        return;
    }
    if (cp >= 0xDC00 && cp <= 0xDFFF) {
        if (highSurrogate_ != 0)
            cp = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (cp - 0xDC00);
        else
            cp = rtf::ReplacementChar;
        highSurrogate_ = 0;
        AppendCodePoint(cp, *target);
        return;
    }
    if (highSurrogate_ != 0) {
        highSurrogate_ = 0;
        AppendCodePoint(rtf::ReplacementChar, *target);
    }
    // Brought up to date first, since symbol_ has to be the current font's: in a symbol font the
    // code point is looked up in that font's table.
    SyncDecoder(*target);
    if (symbol_ != rtf::SymbolFont::None) cp = rtf::DecodeSymbolCodePoint(symbol_, cp);
    AppendCodePoint(cp, *target);
}

// \chftn: in a note, the mark that links back to the text; in the text,
// the mark of the note that follows, written when that note ends (only then
// is it known to be a footnote or an endnote, and its number).
void Reader::NoteMark() {
    const GroupState& g = Top();
    if (!IsTextDest(g.dest) || g.hidden || g.deleted) return;
    if (g.flow == Flow::Note) {
        LabelNote();
        // A note with a custom mark has no number, so there is nothing to show as the way back.
        if (noteLabel_.empty()) return;
        PrepareText();
        // The way back is a link of its own, and HTML does not allow a link inside a link.
        // PrepareText opens the old one again for the next text.
        CloseLink(note_);
        events_.noteBackRef(events_.user, CurrentNote());
        return;
    }
    if (g.flow != Flow::Main) {
        // A page header numbers nothing: the mark is the next number.
        std::string digits;
        // The number the next note would take, shown without counting it.
        AppendNumber(digits, noteStart_[0] + noteNumber_[0], noteFormat_[0]);
        TextBytes(reinterpret_cast<const unsigned char*>(digits.data()), digits.size());
        return;
    }
    // Two \chftn in a row: the first had no note after it, so it becomes text before the second
    // starts waiting.
    FlushPendingMark();
    pendingMark_ = true;
}

// A \chftn that no note followed: its number stays as text.
void Reader::FlushPendingMark() {
    if (!pendingMark_) return;
    // Cleared before the text is written: TextBytes leads to PrepareText, which calls this method
    // again while the mark is pending and would not stop.
    pendingMark_ = false;
    std::string digits;
    AppendNumber(digits, noteStart_[0] + noteNumber_[0], noteFormat_[0]);
    TextBytes(reinterpret_cast<const unsigned char*>(digits.data()), digits.size());
}

// Gives the open note its number, once its kind is known.
void Reader::LabelNote() {
    if (noteLabelled_) return;
    // Called at the note's own \chftn and again at its end; the flag keeps the note from being
    // counted twice.
    noteLabelled_ = true;
    noteLabel_.clear();
    if (!noteAuto_) return; // a custom mark: the text shows it already
    const int k = noteEndnote_ ? 1 : 0;
    // The count goes up after use: starting at 1 with none so far, the label is 1 and the next is
    // 2. Footnotes and endnotes have counts of their own.
    AppendNumber(noteLabel_, noteStart_[k] + noteNumber_[k]++, noteFormat_[k]);
}

NoteInfo Reader::CurrentNote() const {
    NoteInfo info;
    info.endnote = noteEndnote_;
    info.label = noteLabel_;
    // Counts notes of both kinds, those with a custom mark too, so it tells notes apart where
    // labels may repeat or be empty.
    info.serial = noteCount_;
    return info;
}

void Reader::CloseLink(FlowState& flow) {
    FlushText();
    if (flow.link == 0) return;
    // Spans nest inside the link, so they end first; PrepareText opens them again afterwards.
    CloseSpans(flow);
    events_.leaveLink(events_.user);
    flow.link = 0;
}

// The note's group has closed: the note ends, and its mark goes in the text.
void Reader::EndNote() {
    // The order matters: the note's text and blocks are finished, then the label is settled for a
    // note without a \chftn inside, then the note ends, and only then is the reference written
    // into the text around it.
    FlushText();
    CloseFlow(note_);
    LabelNote();
    const NoteInfo info = CurrentNote();
    events_.noteEnd(events_.user, info);
    events_.leaveBlock(events_.user, BlockKind::Note);
    sideDepth_ = 0;
    // Top() is the group around the note by now. A custom mark is in the text already, and where
    // that text is dropped a reference would have no place.
    if (!noteAuto_ || !IsTextDest(Top().dest)) return;
    PrepareText();
    CloseLink(CurrentFlow());
    events_.noteRef(events_.user, info);
}

// ---------------------------------------------------------------- blocks and spans

void Reader::StartDocument() {
    // Sends enterDocument once, before the first event of whatever kind. The title, author and
    // dates are those read up to here, so words of \info that come after the first text don't
    // reach the page's head.
    if (started_) return;
    started_ = true;
    DocumentInfo info;
    info.title = title_;
    info.author = author_;
    info.subject = subject_;
    info.keywords = keywords_;
    info.created = created_;
    info.revised = revised_;
    info.lang = defaultLang_ != 0 ? rtf::LanguageTag(defaultLang_) : nullptr;
    // Sorted so that ResolveList can find entries by number; a list table read later is sorted by
    // SortLateTable.
    SortLists(lists_);
    if (options_.look) {
        SortFaces(lookTables_.fonts);
        lookTables_.defaultFont = defaultFont_;
        ResolveStyles(sheet_);
        if (options_.inlineLook) {
            baseChr_.font = -2; // nothing known of the page around: every font is named
        } else if (const LookStyle* normal = FindStyle(sheet_, false, 0)) {
            baseChr_ = normal->fullChr;
            basePara_ = normal->fullPara;
        }
        docLook_.tables = &lookTables_;
        docLook_.sheet = &sheet_;
        docLook_.bodyText = baseChr_;
        docLook_.bodyPara = basePara_;
        docLook_.inlineOnly = options_.inlineLook;
        info.look = &docLook_;
    }
    events_.enterDocument(events_.user, info);
}

FlowState& Reader::CurrentFlow() {
    // The body, the open note and the open header or footer each have their own paragraph, spans,
    // link and containers, so a note in mid-sentence leaves the body's as they were.
    switch (Top().flow) {
    case Flow::Note: return note_;
    case Flow::Aside: return aside_;
    default: return main_;
    }
}

void Reader::PrepareText() {
    // Brings the open blocks and spans in line with the current group before text, a picture or a
    // mark is written. Nothing is opened when a property changes, only here, so formatting with no
    // text in it leaves no empty elements.
    afterShppict_ = false;
    StartDocument();
    if (pendingMark_ && Top().flow == Flow::Main) FlushPendingMark();
    FlowState& flow = CurrentFlow();
    // From the outside in: paragraph, link, styled span, plain spans. Opening an outer one closes
    // those inside it and resets what the flow says is open, so the later tests see a difference
    // and open them again.
    if (!flow.paragraph) OpenParagraph(flow);
    if (flow.link != Top().link) SyncLink(flow);
    if (options_.look && !(flow.shown == Top().chr)) SyncLook(flow);
    if (flow.spanMask != Top().spans) SyncSpans(flow, Top().spans);
}

// Opens the link the text is in, closing the one open; spans nest inside it.
void Reader::SyncLink(FlowState& flow) {
    CloseSpans(flow);
    if (flow.link != 0) {
        events_.leaveLink(events_.user);
        flow.link = 0;
    }
    const std::uint32_t wanted = Top().link;
    if (wanted == 0) return;
    const OpenField* f = FindLink(wanted);
    // The field's group has closed, so the text is written with no link and flow.link stays 0.
    if (!f) return;
    LinkInfo info;
    info.href = f->href;
    info.title = f->title;
    events_.enterLink(events_.user, info);
    flow.link = wanted;
}

// Sends the collected text. It must run before an event that marks a place in the text, or the
// text would come out after it.
void Reader::FlushText() {
    if (run_.empty()) return;
    events_.text(events_.user, run_.data(), run_.size());
    run_.clear();
}

// Closes spans down to the first one that must end, then opens the wanted
// ones that are not open, so that spans always nest.
void Reader::SyncSpans(FlowState& flow, std::uint16_t wanted) {
    // With Underline and then Superscript open and only Superscript wanted, keep is 0: both close
    // and Superscript opens again. An inner span can't stay open when one around it ends.
    FlushText();
    std::uint8_t keep = 0;
    while (keep < flow.spanCount && (wanted & Bit(flow.spans[keep]))) ++keep;
    while (flow.spanCount > keep) {
        const SpanKind kind = flow.spans[--flow.spanCount];
        flow.spanMask = static_cast<std::uint16_t>(flow.spanMask & ~Bit(kind));
        events_.leaveSpan(events_.user, kind);
    }
    for (int k = 0; k < SpanKindCount; ++k) {
        const auto kind = static_cast<SpanKind>(k);
        if ((wanted & Bit(kind)) && !(flow.spanMask & Bit(kind))) {
            events_.enterSpan(events_.user, kind);
            flow.spans[flow.spanCount++] = kind;
            flow.spanMask = static_cast<std::uint16_t>(flow.spanMask | Bit(kind));
        }
    }
}

const char* Reader::ParagraphLang() const {
    // Named only where it differs from the document's language, which stands on the page as a
    // whole.
    const std::int32_t lang = stack_.back().lang;
    return lang != 0 && lang != defaultLang_ ? rtf::LanguageTag(lang) : nullptr;
}

void Reader::OpenParagraph(FlowState& flow) {
    FlushText();
    const std::size_t depth = ParagraphDepth();
    WantedList want;
    // Called once for each paragraph opened, as it counts the item's number up.
    const bool listed = ResolveList(want);
    // An empty paragraph opened by \par or \cell style ends should not become an empty heading;
    // ParagraphEnd sets the flag for its own.
    const int level = emptyParagraph_ ? 0 : HeadingLevel();
    std::string label;
    if (listed && level == 0) {
        EnsureContainers(flow, depth, &want);
        // The list can't draw this label itself, so the label is written as text in front of the
        // item. A continued item had its label at its first paragraph.
        if (want.looks[static_cast<std::size_t>(want.level)].noMarker && !want.cont) {
            if (want.pn) {
                label = pnBefore_;
                AppendNumber(label, want.number, want.pnFormat);
                label += pnAfter_;
            } else {
                label = want.label;
            }
            label += ' ';
        }
    } else {
        EnsureContainers(flow, depth, nullptr);
        // A label no list draws stays as text: a heading's, or one whose
        // list is missing.
        label = listText_;
        if (label.empty() && listed && !want.pn) label = want.label + ' ';
    }
    // The label text belongs to one paragraph, whether it was used or not; left here it would show
    // up in front of the next.
    listText_.clear();
    BlockInfo info;
    info.rtl = Top().rtl;
    info.lang = ParagraphLang();
    flow.heading = level > 0;
    // HTML has h1 to h6 only, so levels 7 to 9 are shown as 6.
    info.level = level > 6 ? 6 : level;
    if (options_.look) ParagraphLook(flow, info, !flow.open.empty() && flow.open.back().kind == BlockKind::ListItem);
    std::string id;
    // The first waiting bookmark becomes the block's own id; a block can have one, so the rest
    // follow inside it as anchors.
    if (!flow.pendingIds.empty()) {
        id = std::move(flow.pendingIds.front());
        info.id = id;
    }
    events_.enterBlock(events_.user, flow.heading ? BlockKind::Heading : BlockKind::Paragraph, info);
    flow.paragraph = true;
    for (std::size_t k = 1; k < flow.pendingIds.size(); ++k) events_.anchor(events_.user, flow.pendingIds[k]);
    flow.pendingIds.clear();
    if (!label.empty()) AppendRunText(label);
}

void Reader::CloseParagraph(FlowState& flow) {
    // Ends from the inside out: spans, link, block. CloseSpans also flushes run_, so the last text
    // goes out while the paragraph is still open.
    CloseSpans(flow);
    if (flow.link != 0) {
        events_.leaveLink(events_.user);
        flow.link = 0;
    }
    events_.leaveBlock(events_.user, flow.heading ? BlockKind::Heading : BlockKind::Paragraph);
    flow.paragraph = false;
    flow.heading = false;
}

void Reader::CloseFlow(FlowState& flow) {
    FlushText();
    if (flow.paragraph) CloseParagraph(flow);
    CloseTo(flow, 0);
}

// ---------------------------------------------------------------- tables

// The table depth of the paragraph being opened: \itap, else 1 for
// \intbl; a paragraph in the middle of a row (after a \cell, before the
// \row) stays in the row even without \intbl. Deeper than MaxTableDepth
// is the deepest depth, reported.
std::size_t Reader::ParagraphDepth() {
    const GroupState& g = Top();
    std::size_t depth = g.itap > 0 ? static_cast<std::size_t>(g.itap) : g.inTable ? 1 : 0;
    if (depth > MaxTableDepth) {
        ReportFault(faults_, QRVL_NESTING_TOO_DEEP, offset_);
        depth = MaxTableDepth;
    }
    const FlowState& flow = CurrentFlow();
    std::size_t level = 0, rowLevel = 0;
    // rowLevel ends as the table level of the innermost open row, or 0 when no row is open.
    for (const Container& c : flow.open) {
        if (c.kind == BlockKind::Table) ++level;
        if (c.kind == BlockKind::Row) rowLevel = level;
    }
    if (depth == 0 && rowLevel > 0 &&
        (flow.open.back().kind == BlockKind::Row || flow.open.back().kind == BlockKind::Cell))
        return rowLevel;
    return depth;
}

// The position in flow.open of the Row or Cell (kind) of table level
// level (1-based), or the size of flow.open when there is none.
std::size_t Reader::LevelPosition(const FlowState& flow, std::size_t level, BlockKind kind) const {
    // With Table, Row, Cell, Table, Row open, the Row of level 2 is at 4. The Cell of level 2 is
    // not open, so the result is 5, the size. Callers test for that value.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < flow.open.size(); ++i) {
        if (flow.open[i].kind == BlockKind::Table) ++seen;
        if (seen == level && flow.open[i].kind == kind) return i;
        if (seen > level) break;
    }
    return flow.open.size();
}

// Closes and opens tables, rows and cells so that the next paragraph stands
// in a cell at the given depth (none for 0).
void Reader::EnsureContainers(FlowState& flow, std::size_t depth, WantedList* want) {
    // Works in three steps: count how much of what is open can stay, close the rest, then open
    // what is missing. This loop keeps whole Table, Row, Cell triples up to the wanted depth.
    std::size_t keep = 0, level = 0;
    while (level < depth && keep < flow.open.size() && flow.open[keep].kind == BlockKind::Table) {
        ++keep;
        if (keep < flow.open.size() && flow.open[keep].kind == BlockKind::Row) {
            ++keep;
            if (keep < flow.open.size() && flow.open[keep].kind == BlockKind::Cell) {
                ++keep;
                ++level;
                continue;
            }
        }
        // An unfinished triple stays open too. After a \cell, Table and Row are open: keep is 2,
        // level is 0, and the loop further down opens just the next cell.
        break;
    }
    if (level == depth && want) {
        // The lists in the cell (or outside tables): the same list at each
        // level stays open; at the item's level a new item begins.
        for (int j = 0; j <= want->level; ++j) {
            if (keep >= flow.open.size()) break;
            const Container& c = flow.open[keep];
            const LevelLook& look = want->looks[static_cast<std::size_t>(j)];
            // An outer level goes on whatever it draws; the item's own level
            // must draw the same.
            if (c.kind != BlockKind::List || c.key != want->key || c.level != j ||
                (j == want->level && !want->cont &&
                 (c.look.ordered != look.ordered || c.look.type != look.type || c.look.noMarker != look.noMarker)))
                break;
            ++keep;
            const bool item = keep < flow.open.size() && flow.open[keep].kind == BlockKind::ListItem;
            // Outer levels keep their item, since the deeper list stands inside it. At the item's
            // own level keep stops after the list, so CloseTo ends the old item and a new one
            // begins in the same list.
            if (j < want->level || want->cont) {
                if (!item) break;
                ++keep;
            }
        }
    }
    // A continuation with no item open to continue is a plain paragraph.
    if (want && want->cont && (keep == 0 || flow.open[keep - 1].kind != BlockKind::ListItem)) want = nullptr;
    CloseTo(flow, keep);
    level = 0;
    for (const Container& c : flow.open)
        if (c.kind == BlockKind::Table) ++level;
    for (;;) {
        // A table needs a row and a row needs a cell before anything else may stand in them. At
        // depth 2 with nothing open this gives Table, Row, Cell, Table, Row, Cell.
        const BlockKind last = flow.open.empty() ? BlockKind::Paragraph : flow.open.back().kind;
        if (last == BlockKind::Table)
            OpenContainer(flow, BlockKind::Row);
        else if (last == BlockKind::Row)
            OpenContainer(flow, BlockKind::Cell);
        else if (level < depth) {
            OpenContainer(flow, BlockKind::Table);
            ++level;
        } else
            break;
    }
    if (!want) return;
    for (;;) {
        // The lists open in this cell, which is also the level the next list would have. For an
        // item at level 1 with nothing open the loop opens list 0, an item without a number, list
        // 1 and then the numbered item.
        int lists = 0;
        for (auto it = flow.open.rbegin(); it != flow.open.rend() && it->kind != BlockKind::Cell; ++it)
            if (it->kind == BlockKind::List) ++lists;
        const BlockKind last = flow.open.empty() ? BlockKind::Paragraph : flow.open.back().kind;
        if (last == BlockKind::List) {
            const bool numbered = lists - 1 == want->level;
            OpenItem(flow, numbered, *want);
            if (numbered) break;
            continue;
        }
        if (lists > want->level) break; // the item goes on (\pnlvlcont)
        OpenList(flow, lists, *want);
    }
}

// ---------------------------------------------------------------- lists

// The list the paragraph being opened is an item of, with its number
// counted; false for a paragraph in no list. A \ls that names no override
// or list is reported.
bool Reader::ResolveList(WantedList& want) {
    const GroupState& g = Top();
    // \ls counts before the older \pn numbering when a paragraph has both.
    if (g.hasLs) {
        const ListOverrideDef* ov = FindOverride(lists_, g.ls);
        const ListDef* def = ov ? FindList(lists_, ov->listId) : nullptr;
        if (!def) {
            ReportFault(faults_, QRVL_BAD_TABLE, offset_);
            return false;
        }
        int level = g.ilvl < 0 ? 0 : g.ilvl;
        if (level >= MaxListLevels) {
            ReportFault(faults_, QRVL_NESTING_TOO_DEEP, offset_);
            level = MaxListLevels - 1;
        }
        bool restarts = false;
        for (bool r : ov->restart) restarts = restarts || r;
        // An override that restarts a level counts by itself; the others share the list's
        // counters, so its numbering goes on across them. Adding 2 to the power of 40 keeps the
        // two sorts of key apart, as list ids are read from 32-bit parameters.
        want.key = restarts ? (std::int64_t{1} << 40) + g.ls : def->id;
        auto found = lists_.counters.find(want.key);
        if (found == lists_.counters.end()) {
            std::array<std::int64_t, MaxListLevels> fresh;
            fresh.fill(NoNumber);
            found = lists_.counters.emplace(want.key, fresh).first;
        }
        auto& counters = found->second;
        const auto at = static_cast<std::size_t>(level);
        const std::int64_t start = ov->restart[at] ? ov->startAt[at] : def->levels[at].start;
        // The first item takes the start number and later ones count on. Deeper levels are cleared
        // below, so after 1, 1.1, 1.2 and 2 the next item of the second level is 2.1.
        counters[at] = counters[at] == NoNumber ? start : counters[at] + 1;
        for (std::size_t j = at + 1; j < counters.size(); ++j) counters[j] = NoNumber;
        want.level = level;
        want.number = counters[at];
        for (int j = 0; j <= level; ++j)
            want.looks[static_cast<std::size_t>(j)] = LookOfLevel(def->levels[static_cast<std::size_t>(j)], j);
        want.label = LevelLabel(*def, level, counters);
        return true;
    }
    // pnKind holds the kind plus 1, so that 0 can mean no \pn numbering.
    if (g.pnKind == 0) return false;
    want.pn = true;
    // All \pn paragraphs share one key, so neighbours join the same list. They have no counters;
    // OpenItem takes the number from the open list.
    want.key = -2;
    want.pnFormat = g.pnFormat;
    want.pnStart = g.pnStart;
    want.cont = g.pnKind == PnCont + 1;
    // \pnlvl counts levels from 1, the lists from 0; the other kinds stand at level 0.
    want.level = g.pnKind == PnLevel + 1 ? std::clamp<int>(g.pnLevel, 1, MaxListLevels) - 1 : 0;
    LevelLook look;
    if (g.pnKind != PnBullet + 1) {
        const char type = HtmlNumberType(g.pnFormat);
        // HTML draws "1." or "a." by itself, so only a label of that form is left to the list. A
        // label such as "(1)" is written as text instead, and the list draws no marker.
        if (type != 0 && pnBefore_.empty() && pnAfter_ == ".") {
            look.ordered = true;
            look.type = type;
        } else {
            look.noMarker = true;
        }
    }
    want.looks.fill(look);
    return true;
}

void Reader::OpenList(FlowState& flow, int level, WantedList& want) {
    Container c;
    c.kind = BlockKind::List;
    c.key = want.key;
    c.level = level;
    c.look = want.looks[static_cast<std::size_t>(level)];
    if (level < want.level) {
        // A level with no item of its own: it only holds the deeper list.
        c.look = LevelLook{};
        c.look.noMarker = true;
    }
    c.next = 1;
    // For \ls this is the item's counted number, so a list that goes on after a plain paragraph
    // opens at 4 and not at 1 again.
    if (level == want.level) c.next = want.pn ? want.pnStart : want.number;
    for (auto it = flow.open.rbegin(); it != flow.open.rend(); ++it)
        if (it->kind == BlockKind::Table) {
            c.table = it->table;
            break;
        }
    BlockInfo info;
    info.ordered = c.look.ordered;
    info.numberType = c.look.type;
    info.noMarker = c.look.noMarker;
    info.start = static_cast<std::int32_t>(std::clamp<std::int64_t>(c.next, INT32_MIN, INT32_MAX));
    events_.enterBlock(events_.user, BlockKind::List, info);
    flow.open.push_back(c);
}

void Reader::OpenItem(FlowState& flow, bool numbered, WantedList& want) {
    // A reference into flow.open, so it is not to be used after the push_back at the end, which
    // may move the list.
    Container& list = flow.open.back();
    Container c;
    c.kind = BlockKind::ListItem;
    c.table = list.table;
    BlockInfo info;
    if (numbered) {
        if (want.pn) want.number = list.next;
        // A list counts by itself, so a value is given only where the number jumps: with 3 next
        // and 5 wanted, the item gets value 5 and the list goes on with 6.
        if (want.number != list.next) {
            info.hasValue = true;
            info.value = static_cast<std::int32_t>(std::clamp<std::int64_t>(want.number, INT32_MIN, INT32_MAX));
        }
        list.next = want.number + 1;
    }
    info.noMarker = list.look.noMarker;
    events_.enterBlock(events_.user, BlockKind::ListItem, info);
    flow.open.push_back(c);
}

void Reader::ListTableWord(ListWordKind kind, std::int32_t parameter) {
    const bool overrides = Top().dest == Dest::ListOverrideTable;
    switch (kind) {
    case ListWordKind::List:
        if (overrides) break;
        listDef_ = ListDef{};
        levelIndex_ = -1;
        listGroupDepth_ = stack_.size();
        break;
    case ListWordKind::ListLevel:
        // Starts at -1, so the first \listlevel gives 0. It stops at MaxListLevels, where the
        // range tests of the other words leave the extra levels out.
        if (levelIndex_ < MaxListLevels) ++levelIndex_;
        break;
    case ListWordKind::LevelFormat:
        if (!overrides && levelIndex_ >= 0 && levelIndex_ < MaxListLevels)
            listDef_.levels[static_cast<std::size_t>(levelIndex_)].format = FormatOfLevelNumber(parameter);
        break;
    case ListWordKind::LevelStart:
        if (!overrides && levelIndex_ >= 0 && levelIndex_ < MaxListLevels) {
            listDef_.levels[static_cast<std::size_t>(levelIndex_)].start = parameter;
        } else if (overrides && lfoIndex_ >= 0 && lfoIndex_ < MaxListLevels) {
            // A start number inside an override means that the level restarts, and ResolveList
            // then gives the override its own counters.
            override_.startAt[static_cast<std::size_t>(lfoIndex_)] = parameter;
            override_.restart[static_cast<std::size_t>(lfoIndex_)] = true;
        }
        break;
    case ListWordKind::ListId:
        // In an override \listid names the list it refers to; in the list table it is the list's
        // own id.
        if (overrides)
            override_.listId = parameter;
        else
            listDef_.id = parameter;
        break;
    case ListWordKind::Override:
        if (!overrides) break;
        override_ = ListOverrideDef{};
        lfoIndex_ = -1;
        overrideDepth_ = stack_.size();
        break;
    case ListWordKind::LfoLevel:
        if (lfoIndex_ < MaxListLevels) ++lfoIndex_;
        break;
    case ListWordKind::Number:
        if (overrides) override_.number = parameter;
        break;
    case ListWordKind::OverrideStartAt:
    case ListWordKind::LevelIndex: break;
    }
}

void Reader::PnWord(GroupState& g, std::int32_t kind, std::int32_t parameter) {
    // Kinds from PnFormat on carry the number format as the distance from PnFormat.
    if (kind >= PnFormat) {
        g.pnFormat = static_cast<NumberFormat>(kind - PnFormat);
        return;
    }
    switch (kind) {
    case PnBullet:
    case PnBody:
    case PnCont: g.pnKind = static_cast<std::uint8_t>(kind + 1); break;
    case PnLevel:
        g.pnKind = PnLevel + 1;
        // Kept from 1 to MaxListLevels, so that level minus 1 is a valid index in ResolveList.
        g.pnLevel = static_cast<std::uint8_t>(std::clamp<std::int32_t>(parameter, 1, MaxListLevels));
        break;
    case PnStart: g.pnStart = parameter; break;
    default: break;
    }
}

// Text the reader writes itself (a label) at the start of a paragraph.
void Reader::AppendRunText(std::string_view text) { run_.append(text); }

// Searched from the end, where the innermost table is. The pointer is good until heldTables_ next
// grows or shrinks.
HeldTable* Reader::FindHeldTable(std::uint32_t id) {
    for (auto it = heldTables_.rbegin(); it != heldTables_.rend(); ++it)
        if (it->id == id) return &*it;
    return nullptr;
}

void Reader::OpenContainer(FlowState& flow, BlockKind kind) {
    Container c;
    c.kind = kind;
    BlockInfo info;
    if (kind == BlockKind::Table) {
        // The table's id is its place in hold_.headerRows, which gets its entry in the next line;
        // the two must stay together.
        c.table = static_cast<std::uint32_t>(hold_.headerRows.size());
        hold_.headerRows.push_back(0);
        HeldTable t;
        t.id = c.table;
        heldTables_.push_back(std::move(t));
        // The outermost table switches events_ over before its own start is sent, so the whole
        // table is held. Text, notes and lists inside it follow the same way until CloseContainer
        // switches back.
        if (openTables_++ == 0) events_ = TableHoldEvents(hold_);
        info.cellIndex = c.table;
    } else {
        for (auto it = flow.open.rbegin(); it != flow.open.rend(); ++it)
            if (it->kind == BlockKind::Table) {
                c.table = it->table;
                break;
            }
        HeldTable* t = FindHeldTable(c.table);
        if (kind == BlockKind::Row && t) t->current.clear();
        if (kind == BlockKind::Cell && hold_.streaming) {
            info.cellIndex = NoHeldCell; // written as it comes, without a layout
        } else if (kind == BlockKind::Cell) {
            // The cell's start is sent before its layout is known. It carries an index into
            // hold_.cells, and the row remembers the index so that the layout can be filled in
            // when the table ends.
            info.cellIndex = static_cast<std::uint32_t>(hold_.cells.size());
            hold_.cells.emplace_back();
            if (t) t->current.push_back(info.cellIndex);
        }
    }
    events_.enterBlock(events_.user, kind, info);
    flow.open.push_back(c);
}

void Reader::CloseContainer(FlowState& flow) {
    // A copy, since the entry is popped in the next line.
    const Container c = flow.open.back();
    flow.open.pop_back();
    HeldTable* t = FindHeldTable(c.table);
    switch (c.kind) {
    case BlockKind::Row: {
        // The row's table is still open at this point, so the count is the level of that table,
        // the index of its definition in rowDefs_.
        std::size_t level = 0;
        for (const Container& o : flow.open)
            if (o.kind == BlockKind::Table) ++level;
        if (t && !hold_.streaming) {
            HeldRow row;
            row.cells.swap(t->current);
            // Taken when the row ends, so a \trowd after the cells counts as well as one before
            // them. The definition stays for the next row, until another \trowd replaces it.
            if (level < rowDefs_.size()) row.def = rowDefs_[level];
            if (options_.look) CellLooks(row);
            heldRowBytes_ += HeldRowSize(row);
            t->rows.push_back(std::move(row));
        }
        events_.leaveBlock(events_.user, c.kind);
        StreamHoldIfFull();
        break;
    }
    case BlockKind::Cell:
        events_.leaveBlock(events_.user, c.kind);
        StreamHoldIfFull();
        break;
    case BlockKind::Table:
        if (t) {
            if (!hold_.streaming) LayoutTable(hold_, *t);
            heldTables_.erase(heldTables_.begin() + (t - heldTables_.data()));
        }
        // Still sent through events_ as it stands, so that the end of an outermost table is in the
        // hold when it is replayed just below.
        events_.leaveBlock(events_.user, c.kind);
        if (--openTables_ == 0) {
            // The outermost table is complete: events go to the writer again, what was held is
            // played out with its layout, and the hold is emptied for the next table.
            events_ = writer_;
            ReplayHeld(hold_);
            ResetHold(hold_);
            heldRowBytes_ = 0;
        }
        break;
    default: events_.leaveBlock(events_.user, c.kind); break;
    }
}

// A table too big to hold is written out as it stands (the open row's cells
// without a layout), the rest as it comes. Checked at each cell's end, so
// that one endless row is bounded too.
void Reader::StreamHoldIfFull() {
    if (hold_.streaming || HeldSize(hold_) + heldRowBytes_ <= MaxHeldTableSize) return;
    ReportFault(faults_, QRVL_SIZE_LIMIT, offset_);
    // Tables around the full one are open too, and parts of them are in the hold, so they are laid
    // out with the rows they have so far. Their row lists are then freed.
    for (HeldTable& open : heldTables_) {
        LayoutTable(hold_, open);
        open.rows = {};
        open.current = {};
    }
    heldRowBytes_ = 0;
    hold_.streaming = true;
    ReplayHeld(hold_);
}

// Closes from the innermost out until size containers are left. The one at index size is closed as
// well, so callers pass the position of the cell or row that is to end.
void Reader::CloseTo(FlowState& flow, std::size_t size) {
    while (flow.open.size() > size) CloseContainer(flow);
}

void Reader::RowDefWord(Action action, std::int32_t value) {
    switch (action) {
    case Action::RowDefaults: {
        const GroupState& g = Top();
        // A plain \trowd describes a row of level 1. In a nested row's properties the level is
        // \itap, held between 2 and MaxTableDepth: with no \itap it is 2, with \itap3 it is 3. The
        // words that follow go to the same level through defLevel_.
        std::size_t level = 1;
        if (g.tableProps)
            level = std::clamp<std::size_t>(g.itap > 2 ? static_cast<std::size_t>(g.itap) : 2, 2, MaxTableDepth);
        defLevel_ = level;
        rowDefs_[level] = RowDef{};
        pendingMerge_ = 0;
        pendingCell_ = CellLook{};
        break;
    }
    case Action::CellBoundary: {
        RowDef& def = rowDefs_[defLevel_];
        // Merge flags, shading and borders come before the \cellx they belong to, so they are
        // gathered until it ends the cell. Cells past the limit are left out, but their flags are
        // cleared all the same, so as not to slip into a later one.
        if (def.right.size() < MaxRowCells) {
            def.right.push_back(value);
            def.merge.push_back(pendingMerge_);
            if (options_.look) def.looks.push_back(pendingCell_);
        }
        pendingMerge_ = 0;
        pendingCell_ = CellLook{};
        break;
    }
    // A cell can be marked for merging both across and down, so the flags add up.
    case Action::CellMergeFlag: pendingMerge_ = static_cast<std::uint8_t>(pendingMerge_ | value); break;
    case Action::HeaderRow: rowDefs_[defLevel_].header = true; break;
    case Action::RowLeft: rowDefs_[defLevel_].left = value; break;
    default: break;
    }
}

void Reader::ParagraphEnd(bool always) {
    if (!IsTextDest(Top().dest)) return;
    afterShppict_ = false;
    StartDocument();
    if (pendingMark_ && Top().flow == Flow::Main) FlushPendingMark();
    FlowState& flow = CurrentFlow();
    if (!flow.paragraph) {
        // \par with nothing before it makes an empty paragraph, while a page break only ends one
        // that is open.
        if (!always) return;
        emptyParagraph_ = true; // an empty heading is no heading
        OpenParagraph(flow);
        emptyParagraph_ = false;
    }
    CloseParagraph(flow);
}

// \cell ends a cell of the outermost table; \nestcell one of the table at
// the paragraph's depth (\itap).
void Reader::CellEnd(bool nested) {
    GroupState& g = Top();
    if (!IsTextDest(g.dest)) return;
    StartDocument();
    std::size_t level = 1;
    if (nested) {
        if (g.itap > static_cast<std::int32_t>(MaxTableDepth)) {
            ParagraphEnd(true); // a cell of a table too deep: its text stays, as a paragraph
            return;
        }
        // Nested cells stand at level 2 or deeper, so a missing or smaller \itap is taken as 2.
        level = g.itap > 2 ? static_cast<std::size_t>(g.itap) : 2;
    }
    FlowState& flow = CurrentFlow();
    if (flow.paragraph) CloseParagraph(flow);
    std::size_t cell = LevelPosition(flow, level, BlockKind::Cell);
    if (cell == flow.open.size()) {
        // An empty cell: open what it stands in, with an empty paragraph.
        const std::int32_t itap = g.itap;
        // OpenParagraph finds its depth from these two, so they are set to the cell's level for
        // the one call and then put back. In "\cell\cell" the second word finds a row but no cell,
        // and this opens the empty one.
        const bool inTable = g.inTable;
        g.itap = static_cast<std::int32_t>(level);
        g.inTable = true;
        OpenParagraph(flow);
        CloseParagraph(flow);
        g.itap = itap;
        g.inTable = inTable;
        cell = LevelPosition(flow, level, BlockKind::Cell);
    }
    CloseTo(flow, cell);
}

// \row ends a row of the outermost table; \nestrow one of the table at the
// paragraph's depth. A row end with no row open is ignored.
void Reader::RowEnd(bool nested) {
    const GroupState& g = Top();
    if (!IsTextDest(g.dest)) return;
    std::size_t level = 1;
    if (nested) {
        if (g.itap > static_cast<std::int32_t>(MaxTableDepth)) return;
        level = g.itap > 2 ? static_cast<std::size_t>(g.itap) : 2;
    }
    FlowState& flow = CurrentFlow();
    if (flow.paragraph) CloseParagraph(flow);
    const std::size_t row = LevelPosition(flow, level, BlockKind::Row);
    // LevelPosition gives the size when no such row is open, and then nothing is closed. Otherwise
    // tables nested in the row end along with it.
    if (row < flow.open.size()) CloseTo(flow, row);
}

void Reader::LineBreak() {
    const GroupState& g = Top();
    if (!IsTextDest(g.dest) || g.hidden || g.deleted) return;
    // A break stands inside a paragraph, so one is opened if need be; the text before it is then
    // flushed to keep the order.
    PrepareText();
    FlushText();
    events_.lineBreak(events_.user);
}

} // namespace qrvl::html5

// ---------------------------------------------------------------- the look

namespace qrvl::html5 {

// A word of the look: in the font table a family, in the style sheet a
// part of the entry, elsewhere the text's, paragraph's or cell's look.
void Reader::LookWord(const LookKeyword& word, bool hasParameter, std::int32_t parameter) {
    GroupState& g = Top();
    switch (g.dest) {
    case Dest::FontTable:
        // The family is kept until CommitFont, which passes it on with the font's name.
        if (word.prop == LookProp::FontFamily) fontFamily_ = static_cast<std::uint8_t>(word.value);
        return;
    case Dest::StyleSheet: {
        OpenStyleEntry();
        if (word.prop == LookProp::CharStyle) {
            lookStyle_.character = true;
            lookStyle_.number = parameter;
            return;
        }
        // Shading and borders of cells have no place in a style, so what the words set there is
        // thrown away.
        CellLook unused;
        lookStyle_.set |=
            ApplyLookWord(word, hasParameter, parameter, borders_, lookStyle_.chr, lookStyle_.para, unused);
        return;
    }
    default: break;
    }
    if (!IsTextDest(g.dest)) return;
    if (word.prop == LookProp::CharStyle) {
        ApplyStyle(true, parameter);
        return;
    }
    // Cell words gather in pendingCell_ until the \cellx that ends the cell's definition.
    ApplyLookWord(word, hasParameter, parameter, borders_, g.chr, g.para, pendingCell_);
}

void Reader::ColorWord(std::string_view name, std::int32_t parameter) {
    const LookKeyword* word = FindLookKeyword(name);
    if (!word) return;
    int shift = 0;
    switch (word->prop) {
    case LookProp::Red: shift = 16; break;
    case LookProp::Green: shift = 8; break;
    case LookProp::Blue: shift = 0; break;
    default: return;
    }
    // Out of range parts are clamped.
    const auto value = static_cast<std::uint32_t>(std::clamp(parameter, 0, 255));
    // The part's byte is cleared before it is set, so a part given twice keeps the last value.
    // \red255\green128\blue0 gives 0xFF8000.
    color_ = (color_ & ~(0xFFu << shift)) | (value << shift);
    // Set even when the value is 0, so that black written out differs from an empty entry, which
    // CommitColor stores as AutoColor.
    colorGiven_ = true;
}

void Reader::CommitColor() {
    // Colours are found by their place in the table, so an empty entry has to be stored too, or
    // the ones after it would move up.
    if (lookTables_.colors.size() < MaxColors) lookTables_.colors.push_back(colorGiven_ ? color_ : AutoColor);
    color_ = 0;
    colorGiven_ = false;
}

// \s or \cs in the text: the style's look, then the words after it.
void Reader::ApplyStyle(bool character, std::int32_t number) {
    ResolveStyles(sheet_);
    GroupState& g = Top();
    const LookStyle* style = FindStyle(sheet_, character, number);
    // An unknown style leaves the look as it was, with -1 for the character style's number.
    if (character) g.chr.charStyle = style ? number : -1;
    if (!style) return;
    OverlayChar(g.chr, style->fullChr, style->fullSet);
    if (!character) OverlayPara(g.para, style->fullPara, style->fullSet);
    // A style adds its spans to those already on and turns none off.
    g.spans = static_cast<std::uint16_t>(g.spans | style->fullSpans);
}

// The look of the paragraph being opened: its style's, and what its own
// words change.
void Reader::ParagraphLook(FlowState& flow, BlockInfo& info, bool item) {
    ResolveStyles(sheet_);
    const GroupState& g = Top();
    const LookStyle* style = FindStyle(sheet_, false, g.style);
    // A number the style sheet lacks falls back to style 0, and without that to the default look.
    const LookStyle* own = style ? style : FindStyle(sheet_, false, 0);
    CharLook chr = own ? own->fullChr : CharLook{};
    // What a paragraph's text does not take from it.
    chr.back = chr.highlight = chr.pattern = NoColor;
    chr.shading = 0;
    chr.shift = 0;
    chr.charStyle = -1;
    blockLook_.style = g.style;
    blockLook_.listItem = item;
    blockLook_.para = g.para;
    blockLook_.text = chr;
    if (pageBreak_) {
        blockLook_.para.pageBreak = true;
        pageBreak_ = false;
    }
    flow.paraChr = chr;
    // Text that looks like its paragraph then needs no styled span: PrepareText compares against
    // shown and finds no change.
    flow.shown = chr;
    flow.styled = false;
    info.look = &blockLook_;
}

// Text whose look differs from its paragraph's goes in a styled span.
void Reader::SyncLook(FlowState& flow) {
    const CharLook& want = Top().chr;
    // Plain spans nest inside the styled one, so they are closed before it changes. PrepareText
    // opens the wanted ones again right after this.
    CloseSpans(flow);
    flow.shown = want;
    if (want == flow.paraChr) return;
    SpanLook look;
    look.text = want;
    look.paragraph = flow.paraChr;
    events_.enterStyled(events_.user, look);
    flow.styled = true;
}

// Closes the open spans, a styled one too.
void Reader::CloseSpans(FlowState& flow) {
    SyncSpans(flow, 0);
    // With the styled span gone the text looks like its paragraph again, so the next PrepareText
    // sees the difference and opens a new one where it is needed.
    flow.shown = flow.paraChr;
    if (!flow.styled) return;
    events_.leaveStyled(events_.user);
    flow.styled = false;
}

// Each cell's shading and borders from its row's definition.
void Reader::CellLooks(const HeldRow& row) {
    // A row can have more cells than its definition or fewer; cells without a definition keep
    // hasLook as it was.
    const std::size_t n = std::min(row.cells.size(), row.def.looks.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (row.cells[i] >= hold_.cells.size()) continue;
        HeldCell& cell = hold_.cells[row.cells[i]];
        cell.hasLook = true;
        cell.look = row.def.looks[i];
    }
}

} // namespace qrvl::html5

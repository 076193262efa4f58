// The reader: turns the tokens of an RTF document into document events.
//
// It keeps one state record per open group on a stack of its own (no
// recursion), decodes text through the current font's code page, and
// hands text on in runs. Faults are repaired where they occur and counted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/codepage.h"
#include "html5/anchors.h"
#include "html5/events.h"
#include "html5/hex.h"
#include "html5/keywords.h"
#include "html5/lists.h"
#include "html5/look.h"
#include "html5/numbering.h"
#include "html5/picture.h"
#include "html5/style_sheet.h"
#include "html5/table_hold.h"
#include "status/faults.h"

namespace qrvl::html5 {

struct ReaderOptions {
    bool keepHeaders = false; // page headers and footers become Header/Footer blocks
    bool look = false;        // fonts, colours, spacing... as CSS (classes and style attributes)
    bool inlineLook = false;  // the look in style attributes only (no style element)
};

// Groups nested deeper than this are read as part of their parent.
inline constexpr std::size_t MaxGroupDepth = 200000;
// The longest title, author, subject or keywords kept from \info, in bytes.
inline constexpr std::size_t MaxInfoSize = 64 * 1024;

// Tables nested deeper than this are read as part of the deepest one.
inline constexpr std::size_t MaxTableDepth = 16;
// The most cells a row definition keeps.
inline constexpr std::size_t MaxRowCells = 4096;
// Text held after the document's last brace, waiting for RTF that goes on;
// past this it is junk.
inline constexpr std::size_t MaxAfterEndHold = 64 * 1024;
inline constexpr std::uint64_t NoOffset = ~std::uint64_t{0};
// Fonts, styles, lists and list overrides past this many are left out (a
// repaired SizeLimit): no document needs more, and each costs memory.
inline constexpr std::size_t MaxTableEntries = 32768;

// Fields nested deeper than this are read as their results alone.
inline constexpr std::size_t MaxFieldDepth = 64;
// The longest field instruction or bookmark name kept, in bytes.
inline constexpr std::size_t MaxInstructionSize = 4096;

// Which stream of blocks a group's text belongs to.
enum class Flow : std::uint8_t { Main, Note, Aside };

struct GroupState {
    std::uint16_t spans = 0; // bit per SpanKind that is on
    bool hidden = false;     // \v
    bool deleted = false;    // \deleted
    bool rtl = false;        // \rtlpar
    bool inTable = false;    // \intbl
    std::uint8_t uc = 1;     // fallback characters after \u
    Dest dest = Dest::Body;
    Dest outerDest = Dest::Body; // the destination around \upr, for its \ud
    Flow flow = Flow::Main;
    std::int32_t font = -1;    // -1: the default font (\deff)
    std::int32_t lang = 0;     // 0: the document's language
    std::uint32_t field = 0;   // the open field (1-based index into the reader's fields); 0: none
    std::uint32_t link = 0;    // the link the text is in (a serial number); 0: none
    std::int32_t style = 0;    // \s: the paragraph's style
    std::int32_t outline = -1; // \outlinelevel of the paragraph; -1: its style's
    std::int32_t itap = 0;     // \itap: the paragraph's table depth; 0: \intbl says
    bool tableProps = false;   // in \nesttableprops: \trowd defines a nested row
    std::int32_t ls = 0;       // \ls: the paragraph's list override (\ls0 is one too)
    bool hasLs = false;        // the paragraph names a list override
    std::int32_t ilvl = 0;     // \ilvl
    std::int32_t pnStart = 1;  // \pnstart
    std::uint8_t pnKind = 0;   // 0: no \pn; else PnBullet + 1, PnBody + 1, PnCont + 1, PnLevel + 1
    std::uint8_t pnLevel = 0;  // \pnlvlN
    NumberFormat pnFormat = NumberFormat::Decimal;
    CharLook chr; // the look (read only when the page carries it)
    ParaLook para;
};

// The list a paragraph is an item of.
struct WantedList {
    std::int64_t key = 0; // the list's identity
    int level = 0;        // 0-8
    bool cont = false;    // \pnlvlcont: the paragraph continues the open item
    bool pn = false;      // numbered by \pn
    std::array<LevelLook, MaxListLevels> looks{};
    std::int64_t number = NoNumber; // the item's number; for \pn given by its list
    std::string label;              // the label as text, for a level no list marker draws
    NumberFormat pnFormat = NumberFormat::Decimal;
    std::int32_t pnStart = 1;
};

// A block open in a flow around its paragraphs: tables, rows, cells.
struct Container {
    BlockKind kind = BlockKind::Table;
    std::uint32_t table = 0; // Table: the held table's id
    // List: which list and level, how it is drawn, the number its next item has.
    std::int64_t key = 0;
    int level = 0;
    LevelLook look;
    std::int64_t next = 1;
};

// A paragraph style of the style sheet.
struct StyleEntry {
    std::int32_t number = 0;
    std::int32_t outline = -1; // \outlinelevel; -1: none given
    std::int32_t basedOn = -1;
    int nameLevel = 0; // N of a style named "heading N"; 0: another name
};

// The heading level (1-9) of a style named "heading N" in any case; 0 for
// other names.
int HeadingLevelOfName(std::string_view name);

// A field whose group is open.
struct OpenField {
    std::size_t depth = 0;   // stack depth of its group
    std::uint32_t outer = 0; // the field around it, 1-based; 0: none
    std::string instruction; // the text of \fldinst
    std::uint32_t linkSerial = 0;
    std::string href, title; // the link its result is, when linkSerial != 0
};

// The open blocks and spans of one flow.
struct FlowState {
    bool paragraph = false;
    bool heading = false;        // the open paragraph is a heading
    std::vector<Container> open; // outermost first
    std::uint16_t spanMask = 0;
    std::uint8_t spanCount = 0;
    SpanKind spans[SpanKindCount] = {};
    std::uint32_t link = 0;              // the open link's serial; 0: none
    std::vector<std::string> pendingIds; // bookmarks that start at the next block
    // The look: what the text's look is now (the paragraph's, or a styled
    // span's when one is open), and the paragraph's own.
    bool styled = false;
    CharLook shown, paraChr;
};

struct FontEntry {
    std::int32_t number = 0;
    int codePage = 0; // 0: the document's page
    rtf::SymbolFont symbol = rtf::SymbolFont::None;
};

class Reader {
public:
    Reader(const Events& events, Faults& faults, const ReaderOptions& options);

    void GroupOpen(std::uint64_t offset);
    void GroupClose(std::uint64_t offset);
    void ControlWord(std::string_view name, bool hasParameter, std::int32_t parameter, std::uint64_t offset);
    void ControlSymbol(unsigned char symbol, std::uint64_t offset);
    void Text(const unsigned char* bytes, std::size_t size, std::uint64_t offset);
    void HexByte(unsigned char byte, std::uint64_t offset);
    void Binary();                                              // \bin: its payload follows
    void Payload(const unsigned char* bytes, std::size_t size); // a piece of a \bin payload
    // The input has ended: closes what is open and ends the document.
    void Finish(std::uint64_t offset);

private:
    GroupState& Top() { return stack_.back(); }
    void PopGroup(std::uint64_t offset);
    bool SkipFallback();
    bool AfterDocumentEnd(std::uint64_t offset);
    void AfterEndText(const unsigned char* bytes, std::size_t size, std::uint64_t offset);
    void DropAfterEnd();
    void ReportDropped(std::uint64_t offset);
    void Destination(Dest dest);
    void FontTableWord(Action action, std::int32_t parameter, std::uint64_t offset);
    void StyleSheetWord(Action action, std::int32_t parameter);
    void CommitStyle();
    int HeadingLevel();
    void CommitFont(std::uint64_t offset);
    const FontEntry* FindFont(std::int32_t number);
    void SelectFont(std::int32_t number, std::uint64_t offset);
    void ReadText(const unsigned char* bytes, std::size_t size);
    void TextBytes(const unsigned char* bytes, std::size_t size);
    // Where text goes now, or null; *cap gets its size limit (0: none).
    std::string* TextTarget(std::size_t* cap = nullptr);
    void Decode(const unsigned char* bytes, std::size_t size, std::string& out);
    void DecodeOne(unsigned char byte, std::string& out);
    void FlushDecoder(std::string* out);
    void SyncDecoder(std::string& out);
    void AppendCodePoint(char32_t cp, std::string& out);
    void Character(char32_t cp);
    void UnicodeChar(std::int32_t parameter);
    void NoteMark();
    void FlushPendingMark();
    void LabelNote();
    NoteInfo CurrentNote() const;
    void CloseLink(FlowState& flow);
    void EndNote();
    void StartDocument();
    FlowState& CurrentFlow();
    void PrepareText();
    void FlushText();
    void SyncSpans(FlowState& flow, std::uint16_t wanted);
    const char* ParagraphLang() const;
    void OpenParagraph(FlowState& flow);
    void CloseParagraph(FlowState& flow);
    std::size_t ParagraphDepth();
    void EnsureContainers(FlowState& flow, std::size_t depth, WantedList* want);
    bool ResolveList(WantedList& want);
    void OpenList(FlowState& flow, int level, WantedList& want);
    void OpenItem(FlowState& flow, bool numbered, WantedList& want);
    void ListTableWord(ListWordKind kind, std::int32_t parameter);
    void PnWord(GroupState& g, std::int32_t kind, std::int32_t parameter);
    void AppendRunText(std::string_view text);
    void OpenContainer(FlowState& flow, BlockKind kind);
    void CloseContainer(FlowState& flow);
    void CloseTo(FlowState& flow, std::size_t size);
    HeldTable* FindHeldTable(std::uint32_t id);
    std::size_t LevelPosition(const FlowState& flow, std::size_t level, BlockKind kind) const;
    void RowDefWord(Action action, std::int32_t value);
    void CloseFlow(FlowState& flow);
    void ParagraphEnd(bool always);
    void CellEnd(bool nested);
    void RowEnd(bool nested);
    void LineBreak();
    void LookWord(const LookKeyword& word, bool hasParameter, std::int32_t parameter);
    void ColorWord(std::string_view name, std::int32_t parameter);
    void CommitColor();
    void OpenStyleEntry();
    void ApplyStyle(bool character, std::int32_t number);
    void ParagraphLook(FlowState& flow, BlockInfo& info, bool item);
    void SyncLook(FlowState& flow);
    void CloseSpans(FlowState& flow);
    void CellLooks(const HeldRow& row);
    void StreamHoldIfFull();
    bool TableRoom(std::size_t entries, std::uint64_t offset);
    void SortLateTable(Dest table);
    void StartField();
    void FieldResult();
    void EndBookmark();
    void SyncLink(FlowState& flow);
    const OpenField* FindLink(std::uint32_t serial) const;
    void PictureText(const unsigned char* bytes, std::size_t size);
    void PictureBytes(const unsigned char* bytes, std::size_t size);
    void EnterPicture();
    void EndPicture(std::uint64_t offset);

    Events events_; // where events go: the writer, or the table hold while a table is open
    Events writer_;
    Faults& faults_;
    ReaderOptions options_;

    std::vector<GroupState> stack_;
    std::size_t flattened_ = 0;  // groups opened past MaxGroupDepth, still open
    std::size_t sideDepth_ = 0;  // stack depth of the group of the open note; 0: none
    std::size_t asideDepth_ = 0; // the same for a kept header or footer
    BlockKind asideKind_ = BlockKind::Header;
    std::uint64_t noteCount_ = 0; // notes so far

    // Note numbering: [0] footnotes, [1] endnotes.
    NumberFormat noteFormat_[2] = {NumberFormat::Decimal, NumberFormat::Decimal};
    std::int64_t noteStart_[2] = {1, 1};
    std::int64_t noteNumber_[2] = {0, 0}; // numbered notes so far
    bool pendingMark_ = false;            // a \chftn in the text waits for its note
    bool noteAuto_ = false;               // the open note is numbered (its mark was \chftn)
    bool noteEndnote_ = false;            // the open note is an endnote (\ftnalt)
    bool noteLabelled_ = false;           // its number is given
    std::string noteLabel_;
    bool documentClosed_ = false;
    // After the outermost group has closed (AfterDocumentEnd).
    GroupState closedDocument_;              // its state, for RTF that goes on
    std::string afterEnd_;                   // text held since
    std::uint64_t afterEndStart_ = NoOffset; // its first byte that is no padding
    bool droppingRest_ = false;              // junk: the rest of the input is dropped
    bool reportedDrop_ = false;
    bool started_ = false;   // enterDocument sent
    bool tableFull_ = false; // a font, style or list table reached MaxTableEntries
    bool finished_ = false;
    bool starNext_ = false;        // the last token was \*, first in its group
    bool groupStart_ = false;      // the last token was {
    bool emptyParagraph_ = false;  // the paragraph being opened ends at once: no heading
    std::uint64_t textOffset_ = 0; // where the last text token starts
    std::uint32_t skip_ = 0;       // fallback characters still to skip after a \u
    char32_t highSurrogate_ = 0;

    FlowState main_, note_, aside_;
    std::string run_;  // text not yet handed on
    std::string held_; // a run decoded before it is cut to its target's limit

    // Decoding.
    int docCodePage_ = 1252;
    std::int32_t defaultFont_ = 0;
    std::int32_t defaultLang_ = 0;
    std::vector<FontEntry> fonts_; // sorted by number once the font table ends
    bool fontsSorted_ = true;
    bool lookedUp_ = false; // the last FindFont, while fonts_ stays sorted
    std::int32_t lookedUpNumber_ = 0;
    const FontEntry* lookedUpFont_ = nullptr;
    rtf::ByteDecoder decoder_;
    rtf::SymbolFont symbol_ = rtf::SymbolFont::None;
    int activeCodePage_ = 1252;

    // The font table entry being read.
    bool fontOpen_ = false;
    std::size_t fontGroupDepth_ = 0;
    std::int32_t fontNumber_ = 0;
    std::int32_t fontCharset_ = 1;
    int fontCodePage_ = 0;
    std::string fontName_;

    // The style sheet: its entries, sorted by number once it ends.
    std::vector<StyleEntry> styles_;
    bool stylesSorted_ = true;
    bool styleOpen_ = false;
    StyleEntry style_; // the entry being read
    std::string styleName_;

    std::string title_, author_, subject_, keywords_;
    InfoTime created_, revised_;

    // Tables.
    TableHold hold_;
    std::vector<HeldTable> heldTables_; // open tables of every flow, outermost first
    std::size_t heldRowBytes_ = 0;      // what their finished rows hold
    std::size_t openTables_ = 0;
    std::vector<RowDef> rowDefs_;   // per table level (1-based): the row definition
    std::size_t defLevel_ = 1;      // the level \cellx and the others define
    std::uint8_t pendingMerge_ = 0; // merge flags for the next \cellx
    std::uint64_t offset_ = 0;      // where the current token starts

    // Lists.
    ListTables lists_;
    ListDef listDef_;                // the list definition being read
    int levelIndex_ = -1;            // its level being read
    std::size_t listGroupDepth_ = 0; // stack depth of its group; 0: none
    ListOverrideDef override_;       // the override being read
    int lfoIndex_ = -1;
    std::size_t overrideDepth_ = 0;
    std::string levelText_; // \leveltext being read
    std::size_t levelTextDepth_ = 0;
    std::string listText_;           // the last \listtext or \pntext, not yet used
    std::size_t pnGroupDepth_ = 0;   // stack depth of the \pn group being read
    std::string pnBefore_, pnAfter_; // \pntxtb, \pntxta

    // Fields, links and bookmarks.
    std::vector<OpenField> fields_;
    std::uint32_t linkSerial_ = 0;
    AnchorIds anchors_;
    std::string bookmark_;          // the name of the bookmark being read
    std::size_t bookmarkDepth_ = 0; // stack depth of its group; 0: none

    // Pictures and shapes.
    PictureProps picture_;         // the picture being read
    std::size_t pictureDepth_ = 0; // stack depth of its \pict group; 0: none
    bool pictureEntered_ = false;  // enterPicture sent
    HexDecoder hex_;               // its hex digits
    std::vector<unsigned char> pictureBytes_;
    std::size_t shapeDepth_ = 0; // stack depth of the outermost shape; 0: none
    bool shapePicture_ = false;  // the shape has shown a picture
    bool shapePib_ = false;      // ... and that picture was its own (pib): it shows no other
    std::size_t pibDepth_ = 0;   // stack depth of the pib value being read; 0: none
    std::string shapeAlt_;       // the shape's description
    std::string propName_;       // the name of the \sp being read
    std::string propValue_;      // its value, when it is one that is kept
    std::size_t propValueDepth_ = 0;
    std::size_t shppictDepth_ = 0;  // stack depth of the open \shppict; 0: none
    bool afterShppict_ = false;     // a \shppict just ended: its \nonshppict twin is skipped
    std::size_t shppictParent_ = 0; // the depth of the group it ended in
    // The look.
    LookTables lookTables_;
    StyleSheet sheet_;
    LookStyle lookStyle_;         // the style sheet entry being read
    std::uint8_t fontFamily_ = 0; // the font table entry's GenericFamily
    std::uint32_t color_ = 0;     // the colour table entry being read
    bool colorGiven_ = false;     // it names a colour (else automatic)
    BorderCursor borders_;
    CellLook pendingCell_;   // the cell the next \cellx ends
    bool pageBreak_ = false; // \page: the next paragraph starts a page
    CharLook baseChr_;       // the body's look
    ParaLook basePara_;
    DocumentLook docLook_;
    BlockLook blockLook_; // the look of the paragraph last opened
};

} // namespace qrvl::html5

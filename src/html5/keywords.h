// The control words the html5 reader acts on: one constant table of plain
// records, sorted by name.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qrvl::html5 {

// Where the text of a group goes.
enum class Dest : std::uint8_t {
    Body,      // the document's text
    Skip,      // dropped, with every group inside
    FontTable, // font entries: numbers, charsets, names
    Info,      // \info: dropped, apart from the fields below
    Title,
    Author,
    Subject,
    Keywords,
    Created,  // \creatim: \yr \mo \dy \hr \min \sec
    Revised,  // \revtim
    Footnote, // a note: its text goes to the end of the page
    Header,   // page header: dropped unless headers are kept
    Footer,
    Keep,              // a destination whose text is the document's (\fldrslt, \shptxt...)
    Upr,               // \upr: its own text is the 8-bit fallback; \ud inside is kept
    Ud,                // the Unicode branch of \upr
    FieldInst,         // \fldinst: its text is the field's instruction
    FieldResult,       // \fldrslt: the document's text, a link for HYPERLINK
    Bookmark,          // \bkmkstart: its text names a bookmark
    StyleSheet,        // \stylesheet: paragraph styles, their names and outline levels
    TableProps,        // \nesttableprops: a nested row's definition and its \nestrow (text kept)
    ListTable,         // \listtable: list definitions
    ListOverrideTable, // \listoverridetable: the \lsN that paragraphs name
    LevelText,         // \leveltext: a level's label, with level placeholders
    ListText,          // \listtext, \pntext: a paragraph's label as text
    Pn,                // \pn: the older paragraph numbering
    PnBefore,          // \pntxtb
    PnAfter,           // \pntxta
    Picture,           // \pict: hex digits or \bin bytes of a picture, and its properties
    PicProp,           // \picprop: a picture's properties (\sp groups)
    Shape,             // \shp, \shpgrp: a shape; its text is the document's
    ShpPict,           // \shppict: a picture for readers that know shapes
    NonShpPict,        // \nonshppict: the same picture for the others
    ShapeResult,       // \shprslt: what a shape looks like for readers that know none
    ShapeProp,         // \sp: one property of a shape or picture
    PropName,          // \sn: its name
    PropValue,         // \sv: its value
    PictOnly,          // (not a word) text is dropped, pictures are read
    ColorTable,        // \colortbl: colours for the look
};

// The words of list tables and paragraph lists (Action::ListWord).
enum class ListWordKind : std::uint8_t {
    List,
    ListLevel,
    LevelFormat,
    LevelStart,
    ListId,
    Override,
    LfoLevel,
    OverrideStartAt,
    Number,
    LevelIndex,
};

// The words of \pn (Action::PnWord); PnFormat + a NumberFormat sets the format.
enum PnWordKind : std::int32_t { PnBullet = 0, PnBody, PnCont, PnLevel, PnStart, PnFormat = 16 };

enum class Action : std::uint8_t {
    Destination,   // value: Dest
    Span,          // value: SpanKind; no parameter or nonzero turns it on, 0 off
    UnderlineOff,  // \ulnone
    Superscript,   // \super: on, ends subscript
    Subscript,     // \sub: on, ends superscript
    NoSuperSub,    // \nosupersub
    Hidden,        // \v
    Deleted,       // \deleted
    Plain,         // \plain: character formatting to its defaults
    Pard,          // \pard: paragraph formatting to its defaults
    Character,     // value: the code point written
    ParagraphEnd,  // \par and its kin
    PageEnd,       // \page, \sect, \column: ends an open paragraph
    Line,          // \line
    Cell,          // \cell
    Row,           // \row
    InTable,       // \intbl
    RtlParagraph,  // \rtlpar
    LtrParagraph,  // \ltrpar
    Font,          // \f
    DefaultFont,   // \deff
    Charset,       // \fcharset (font table)
    FontCodePage,  // \cpg (font table)
    DocCodePage,   // value: the code page of \ansi, \mac, \pc, \pca
    AnsiCodePage,  // \ansicpg
    Language,      // \lang
    DefaultLang,   // \deflang
    UnicodeSkip,   // \uc
    Unicode,       // \u
    NoteMark,      // \chftn
    EndnoteFlag,   // \ftnalt
    Field,         // \field: a field's group
    NoteFormat,    // value: NoteFormatValue(endnote, NumberFormat)
    NoteStart,     // \ftnstart (value 0), \aftnstart (value 1)
    Style,         // \s: a paragraph's style (in the style sheet: the entry's number)
    OutlineLevel,  // \outlinelevel
    BasedOn,       // \sbasedon (style sheet)
    RowDefaults,   // \trowd: a new row definition
    CellBoundary,  // \cellx
    CellMergeFlag, // value: CellMerge
    HeaderRow,     // \trhdr
    RowLeft,       // \trleft
    TableDepth,    // \itap
    NestCell,      // \nestcell
    NestRow,       // \nestrow
    ListWord,      // value: ListWordKind
    PnWord,        // value: PnWordKind
    PictWord,      // value: PictWordKind (\pict)
};

// The value of a NoteFormat row: which notes, in which format.
constexpr std::int32_t NoteFormatValue(bool endnote, int format) { return (endnote ? 16 : 0) + format; }

struct Keyword {
    std::string_view name;
    Action action;
    std::int32_t value;
};

// The row for a control word, or nullptr when the reader ignores it.
const Keyword* FindKeyword(std::string_view name);

// The whole table, for tests and the fuzz dictionary.
std::span<const Keyword> KeywordTable();

} // namespace qrvl::html5

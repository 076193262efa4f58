// Tables are held until they end: their events are recorded, the column grid
// is made from the cell boundaries of all rows, merges become colspan and
// rowspan, and then the events are handed on to the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "html5/events.h"
#include "html5/look.h"

namespace qrvl::html5 {

// Bytes of held events past which a table is written out as it stands.
inline constexpr std::size_t MaxHeldTableSize = 16u * 1024 * 1024;

// A column wider than this (in twips) is given as this: one page's width.
inline constexpr std::int32_t MaxColumnWidth = 80000;

// \clmgf, \clmrg, \clvmgf, \clvmrg on a cell of a row definition.
enum CellMerge : std::uint8_t {
    MergeFirst = 1,
    MergeNext = 2,
    VerticalFirst = 4,
    VerticalNext = 8,
};

// A row definition: \trleft, each cell's right boundary (\cellx) and merge
// flags, \trhdr.
struct RowDef {
    std::int32_t left = 0;
    std::vector<std::int32_t> right;
    std::vector<std::uint8_t> merge;
    std::vector<CellLook> looks; // per cell, when the page carries the look
    bool header = false;
};

// BlockInfo::cellIndex of a cell written as it comes (the hold is streaming).
inline constexpr std::uint32_t NoHeldCell = 0xFFFFFFFFu;

// What the layout decides for one cell.
struct HeldCell {
    std::uint32_t colspan = 1, rowspan = 1;
    bool skip = false;     // the empty continuation of a vertical merge: not written
    bool joinNext = false; // the next cell of its row continues it (horizontal merge)
    bool joined = false;   // it continues the cell before it
    bool hasText = false;
    bool hasLook = false; // its row's definition gives it a look
    CellLook look;
};

struct HeldRow {
    std::vector<std::uint32_t> cells; // indexes into TableHold::cells
    RowDef def;
};

// An open table: its rows so far.
struct HeldTable {
    std::uint32_t id = 0;
    std::vector<HeldRow> rows;
    std::vector<std::uint32_t> current; // the cells of the open row
};

// One recorded event.
struct HeldEvent {
    enum Type : std::uint8_t {
        EnterBlock,
        LeaveBlock,
        EnterSpan,
        LeaveSpan,
        Text,
        LineBreak,
        EnterLink,
        LeaveLink,
        Anchor,
        NoteRef,
        NoteBackRef,
        NoteEnd,
        EnterPicture,
        PictureBytes,
        LeavePicture,
        EnterStyled,
        LeaveStyled
    };
    Type type = Text;
    std::uint8_t kind = 0; // BlockKind or SpanKind
    bool endnote = false;
    BlockInfo info;                               // info.id and the look are rebuilt on replay
    std::uint32_t s1 = 0, n1 = 0, s2 = 0, n2 = 0; // strings in the arena
    std::uint32_t look = 0;                       // 1 + its index in blockLooks or spanLooks; 0: none
    std::uint64_t serial = 0;
    PictureInfo picture; // EnterPicture: picture.alt is rebuilt from the arena
};

struct TableHold {
    Events target; // the writer
    std::vector<HeldEvent> events;
    std::string arena;
    std::vector<HeldCell> cells;
    std::vector<std::uint32_t> headerRows;          // per table id
    std::vector<std::vector<std::int32_t>> columns; // per table id: its columns' widths (BlockInfo::columns)
    std::vector<BlockLook> blockLooks;              // the looks of held paragraphs, each once in a run
    std::vector<SpanLook> spanLooks;                // the same for styled spans
    bool look = false;                              // the layout gives column widths
    std::vector<std::uint32_t> openCells;           // cells open while recording
    bool streaming = false;                         // past the size limit: events go on at once
    // Replay state, kept across replays while streaming.
    struct Open {
        std::uint32_t table = 0;
        std::uint32_t rows = 0;
        bool head = false, body = false;
    };
    std::vector<Open> replayTables;
    std::vector<std::uint32_t> replayCells;
    int skipDepth = 0;
    bool skipLeave = false; // the skipped cell's end closes the cell it continues
};

// The events that record into the hold; their user pointer is the hold.
Events TableHoldEvents(TableHold& hold);

// Bytes the hold uses now (what its containers have reserved).
std::size_t HeldSize(const TableHold& hold);
// Bytes a finished row holds.
std::size_t HeldRowSize(const HeldRow& row);

// Lays out the rows of a table: colspans from one grid of all boundaries,
// horizontal and vertical merges, header rows.
void LayoutTable(TableHold& hold, const HeldTable& table);

// Hands the recorded events on to the writer and forgets them; the cells'
// layout decides their spans and which are not written.
void ReplayHeld(TableHold& hold);

// Forgets everything, for the next table.
void ResetHold(TableHold& hold);

} // namespace qrvl::html5

#include "html5/table_hold.h"

#include <algorithm>

namespace qrvl::html5 {
namespace {

TableHold& Self(void* user) { return *static_cast<TableHold*>(user); }

void Store(TableHold& h, std::string_view text, std::uint32_t& start, std::uint32_t& size) {
    start = static_cast<std::uint32_t>(h.arena.size());
    size = static_cast<std::uint32_t>(text.size());
    h.arena.append(text);
}

std::string_view Stored(const TableHold& h, std::uint32_t start, std::uint32_t size) {
    return std::string_view(h.arena).substr(start, size);
}

// Keeps a look (once for a run of the same) and gives 1 + its index.
template <typename Look>
std::uint32_t Keep(std::vector<Look>& looks, const Look& look) {
    if (looks.empty() || !(looks.back() == look)) looks.push_back(look);
    return static_cast<std::uint32_t>(looks.size());
}

HeldEvent& Add(TableHold& h, HeldEvent::Type type) {
    h.events.emplace_back();
    h.events.back().type = type;
    return h.events.back();
}

void MarkText(TableHold& h) {
    if (!h.openCells.empty() && h.openCells.back() < h.cells.size()) h.cells[h.openCells.back()].hasText = true;
}

void Done(TableHold& h) {
    if (h.streaming) ReplayHeld(h);
}

void RecEnterDocument(void*, const DocumentInfo&) {}
void RecLeaveDocument(void*) {}

void RecEnterBlock(void* user, BlockKind kind, const BlockInfo& info) {
    TableHold& h = Self(user);
    HeldEvent& e = Add(h, HeldEvent::EnterBlock);
    e.kind = static_cast<std::uint8_t>(kind);
    e.info = info;
    e.info.id = {};
    e.info.look = nullptr;
    e.info.cell = nullptr;
    e.info.columns = {};
    Store(h, info.id, e.s1, e.n1);
    if (info.look) e.look = Keep(h.blockLooks, *info.look);
    if (kind == BlockKind::Cell) h.openCells.push_back(info.cellIndex);
    if (!info.id.empty()) MarkText(h);
    Done(h);
}

void RecLeaveBlock(void* user, BlockKind kind) {
    TableHold& h = Self(user);
    HeldEvent& e = Add(h, HeldEvent::LeaveBlock);
    e.kind = static_cast<std::uint8_t>(kind);
    if (kind == BlockKind::Cell && !h.openCells.empty()) {
        e.info.cellIndex = h.openCells.back();
        h.openCells.pop_back();
    }
    Done(h);
}

void RecEnterSpan(void* user, SpanKind kind) {
    TableHold& h = Self(user);
    Add(h, HeldEvent::EnterSpan).kind = static_cast<std::uint8_t>(kind);
    Done(h);
}

void RecLeaveSpan(void* user, SpanKind kind) {
    TableHold& h = Self(user);
    Add(h, HeldEvent::LeaveSpan).kind = static_cast<std::uint8_t>(kind);
    Done(h);
}

void RecEnterStyled(void* user, const SpanLook& look) {
    TableHold& h = Self(user);
    Add(h, HeldEvent::EnterStyled).look = Keep(h.spanLooks, look);
    Done(h);
}

void RecLeaveStyled(void* user) {
    TableHold& h = Self(user);
    Add(h, HeldEvent::LeaveStyled);
    Done(h);
}

void RecText(void* user, const char* utf8, std::size_t size) {
    TableHold& h = Self(user);
    HeldEvent& e = Add(h, HeldEvent::Text);
    Store(h, std::string_view(utf8, size), e.s1, e.n1);
    MarkText(h);
    Done(h);
}

void RecLineBreak(void* user) {
    TableHold& h = Self(user);
    Add(h, HeldEvent::LineBreak);
    Done(h);
}

void RecEnterLink(void* user, const LinkInfo& link) {
    TableHold& h = Self(user);
    HeldEvent& e = Add(h, HeldEvent::EnterLink);
    Store(h, link.href, e.s1, e.n1);
    Store(h, link.title, e.s2, e.n2);
    Done(h);
}

void RecLeaveLink(void* user) {
    TableHold& h = Self(user);
    Add(h, HeldEvent::LeaveLink);
    Done(h);
}

void RecAnchor(void* user, std::string_view id) {
    TableHold& h = Self(user);
    HeldEvent& e = Add(h, HeldEvent::Anchor);
    Store(h, id, e.s1, e.n1);
    MarkText(h);
    Done(h);
}

void RecNote(TableHold& h, HeldEvent::Type type, const NoteInfo& note) {
    HeldEvent& e = Add(h, type);
    e.endnote = note.endnote;
    e.serial = note.serial;
    Store(h, note.label, e.s1, e.n1);
    MarkText(h);
    Done(h);
}

void RecNoteRef(void* user, const NoteInfo& note) { RecNote(Self(user), HeldEvent::NoteRef, note); }
void RecNoteBackRef(void* user, const NoteInfo& note) { RecNote(Self(user), HeldEvent::NoteBackRef, note); }
void RecNoteEnd(void* user, const NoteInfo& note) { RecNote(Self(user), HeldEvent::NoteEnd, note); }

void RecEnterPicture(void* user, const PictureInfo& picture) {
    TableHold& h = Self(user);
    HeldEvent& e = Add(h, HeldEvent::EnterPicture);
    e.picture = picture;
    e.picture.alt = {};
    Store(h, picture.alt, e.s1, e.n1);
    MarkText(h);
    Done(h);
}

void RecPictureData(void* user, const unsigned char* bytes, std::size_t size) {
    TableHold& h = Self(user);
    HeldEvent& e = Add(h, HeldEvent::PictureBytes);
    Store(h, std::string_view(reinterpret_cast<const char*>(bytes), size), e.s1, e.n1);
    Done(h);
}

void RecLeavePicture(void* user) {
    TableHold& h = Self(user);
    Add(h, HeldEvent::LeavePicture);
    Done(h);
}

// The index of a boundary in the sorted grid.
std::size_t Column(const std::vector<std::int32_t>& grid, std::int32_t x) {
    return static_cast<std::size_t>(std::lower_bound(grid.begin(), grid.end(), x) - grid.begin());
}

} // namespace

Events TableHoldEvents(TableHold& hold) {
    Events e;
    e.user = &hold;
    e.enterDocument = RecEnterDocument;
    e.leaveDocument = RecLeaveDocument;
    e.enterBlock = RecEnterBlock;
    e.leaveBlock = RecLeaveBlock;
    e.enterSpan = RecEnterSpan;
    e.leaveSpan = RecLeaveSpan;
    e.text = RecText;
    e.lineBreak = RecLineBreak;
    e.enterLink = RecEnterLink;
    e.leaveLink = RecLeaveLink;
    e.enterPicture = RecEnterPicture;
    e.pictureData = RecPictureData;
    e.leavePicture = RecLeavePicture;
    e.anchor = RecAnchor;
    e.noteRef = RecNoteRef;
    e.noteBackRef = RecNoteBackRef;
    e.noteEnd = RecNoteEnd;
    e.enterStyled = RecEnterStyled;
    e.leaveStyled = RecLeaveStyled;
    return e;
}

std::size_t HeldSize(const TableHold& hold) {
    return hold.events.capacity() * sizeof(HeldEvent) + hold.arena.capacity() +
           hold.cells.capacity() * (sizeof(HeldCell) + sizeof(std::uint32_t)) +
           hold.blockLooks.capacity() * sizeof(BlockLook) + hold.spanLooks.capacity() * sizeof(SpanLook) +
           hold.openCells.capacity() * sizeof(std::uint32_t);
}

std::size_t HeldRowSize(const HeldRow& row) {
    return sizeof(HeldRow) + row.cells.capacity() * sizeof(std::uint32_t) +
           row.def.right.capacity() * sizeof(std::int32_t) + row.def.merge.capacity() +
           row.def.looks.capacity() * sizeof(CellLook);
}

void LayoutTable(TableHold& hold, const HeldTable& table) {
    // One grid from every boundary of every row.
    std::vector<std::int32_t> grid;
    for (const HeldRow& row : table.rows) {
        if (row.def.right.empty()) continue;
        grid.push_back(row.def.left);
        for (std::int32_t x : row.def.right) grid.push_back(x);
    }
    std::sort(grid.begin(), grid.end());
    grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
    // Widths only where every row's boundaries describe its cells.
    bool described = grid.size() >= 2;
    for (const HeldRow& row : table.rows) described = described && row.def.right.size() == row.cells.size();
    if (hold.look && described && table.id < hold.headerRows.size()) {
        if (hold.columns.size() < hold.headerRows.size()) hold.columns.resize(hold.headerRows.size());
        std::vector<std::int32_t>& columns = hold.columns[table.id];
        columns.clear();
        // A width past any page's is one page's width.
        for (std::size_t i = 1; i < grid.size(); ++i)
            columns.push_back(
                static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{grid[i]} - grid[i - 1], MaxColumnWidth)));
    }

    std::uint32_t headerRows = 0;
    bool leading = true;
    std::vector<std::int64_t> owners; // per grid column: the cell a vertical merge continues
    for (const HeldRow& row : table.rows) {
        leading = leading && row.def.header;
        if (leading) ++headerRows;
        std::vector<std::int64_t> next(owners.size() + row.cells.size() + grid.size(), -1);
        std::int64_t previous = -1; // the cell a horizontal merge continues
        std::size_t column = 0;
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            HeldCell& cell = hold.cells[row.cells[i]];
            std::uint8_t merge = 0;
            std::size_t span = 1;
            if (i < row.def.right.size()) {
                merge = row.def.merge[i];
                const std::int32_t start = i == 0 ? row.def.left : row.def.right[i - 1];
                const std::size_t a = Column(grid, start), b = Column(grid, row.def.right[i]);
                column = a;
                span = b > a ? b - a : 1;
            }
            cell.colspan = static_cast<std::uint32_t>(span);
            if ((merge & MergeNext) && previous >= 0) {
                HeldCell& owner = hold.cells[static_cast<std::size_t>(previous)];
                owner.colspan += cell.colspan;
                hold.cells[row.cells[i - 1]].joinNext = true;
                cell.joined = true;
            } else {
                previous = static_cast<std::int64_t>(row.cells[i]);
            }
            if (!cell.joined && (merge & VerticalNext) && column < owners.size() && owners[column] >= 0 &&
                !cell.hasText && !cell.joinNext) {
                HeldCell& owner = hold.cells[static_cast<std::size_t>(owners[column])];
                ++owner.rowspan;
                cell.skip = true;
                if (column < next.size()) next[column] = owners[column];
            } else if (!cell.joined && (merge & VerticalFirst) && column < next.size()) {
                next[column] = static_cast<std::int64_t>(row.cells[i]);
            }
            column += span;
        }
        // A cell that will continue must not be joined to its neighbour.
        owners.swap(next);
    }
    if (table.id < hold.headerRows.size()) hold.headerRows[table.id] = headerRows;
}

void ReplayHeld(TableHold& h) {
    const Events& t = h.target;
    for (const HeldEvent& e : h.events) {
        if (h.skipDepth > 0) {
            if (e.type == HeldEvent::EnterBlock) ++h.skipDepth;
            if (e.type == HeldEvent::LeaveBlock && --h.skipDepth == 0 && h.skipLeave)
                t.leaveBlock(t.user, BlockKind::Cell);
            continue;
        }
        switch (e.type) {
        case HeldEvent::EnterBlock: {
            const auto kind = static_cast<BlockKind>(e.kind);
            BlockInfo info = e.info;
            info.id = Stored(h, e.s1, e.n1);
            if (e.look != 0) info.look = &h.blockLooks[e.look - 1];
            if (kind == BlockKind::Table) {
                if (info.cellIndex < h.columns.size()) info.columns = h.columns[info.cellIndex];
                t.enterBlock(t.user, kind, info);
                TableHold::Open open;
                open.table = info.cellIndex;
                const std::uint32_t head = open.table < h.headerRows.size() ? h.headerRows[open.table] : 0;
                if (head > 0) {
                    t.enterBlock(t.user, BlockKind::TableHead, BlockInfo{});
                    open.head = true;
                }
                h.replayTables.push_back(open);
                break;
            }
            if (kind == BlockKind::Row && !h.replayTables.empty()) {
                TableHold::Open& open = h.replayTables.back();
                const std::uint32_t head = open.table < h.headerRows.size() ? h.headerRows[open.table] : 0;
                if (head > 0 && open.rows >= head && !open.body) {
                    t.enterBlock(t.user, BlockKind::TableBody, BlockInfo{});
                    open.body = true;
                }
            }
            if (kind == BlockKind::Cell && info.cellIndex < h.cells.size()) {
                const HeldCell& cell = h.cells[info.cellIndex];
                if (cell.skip || (cell.joined && !cell.hasText)) {
                    // Nothing of it is written; a joined cell's end still
                    // ends the cell it continues.
                    h.skipDepth = 1;
                    h.skipLeave = cell.joined && !cell.joinNext;
                    break;
                }
                if (cell.joined) break;
                info.colspan = cell.colspan;
                info.rowspan = cell.rowspan;
                if (cell.hasLook) info.cell = &cell.look;
            }
            t.enterBlock(t.user, kind, info);
            break;
        }
        case HeldEvent::LeaveBlock: {
            const auto kind = static_cast<BlockKind>(e.kind);
            if (kind == BlockKind::Cell && e.info.cellIndex < h.cells.size() && h.cells[e.info.cellIndex].joinNext)
                break;
            if (kind == BlockKind::Table && !h.replayTables.empty()) {
                const TableHold::Open& open = h.replayTables.back();
                if (open.body)
                    t.leaveBlock(t.user, BlockKind::TableBody);
                else if (open.head)
                    t.leaveBlock(t.user, BlockKind::TableHead);
                h.replayTables.pop_back();
                t.leaveBlock(t.user, kind);
                break;
            }
            t.leaveBlock(t.user, kind);
            if (kind == BlockKind::Row && !h.replayTables.empty()) {
                TableHold::Open& open = h.replayTables.back();
                ++open.rows;
                const std::uint32_t head = open.table < h.headerRows.size() ? h.headerRows[open.table] : 0;
                if (open.head && open.rows == head) {
                    // The head ends with its last row; the body opens with the next.
                    t.leaveBlock(t.user, BlockKind::TableHead);
                    open.head = false;
                }
            }
            break;
        }
        case HeldEvent::EnterSpan: t.enterSpan(t.user, static_cast<SpanKind>(e.kind)); break;
        case HeldEvent::LeaveSpan: t.leaveSpan(t.user, static_cast<SpanKind>(e.kind)); break;
        case HeldEvent::Text: {
            const std::string_view text = Stored(h, e.s1, e.n1);
            t.text(t.user, text.data(), text.size());
            break;
        }
        case HeldEvent::LineBreak: t.lineBreak(t.user); break;
        case HeldEvent::EnterStyled: t.enterStyled(t.user, h.spanLooks[e.look - 1]); break;
        case HeldEvent::LeaveStyled: t.leaveStyled(t.user); break;
        case HeldEvent::EnterLink: {
            LinkInfo link;
            link.href = Stored(h, e.s1, e.n1);
            link.title = Stored(h, e.s2, e.n2);
            t.enterLink(t.user, link);
            break;
        }
        case HeldEvent::LeaveLink: t.leaveLink(t.user); break;
        case HeldEvent::Anchor: t.anchor(t.user, Stored(h, e.s1, e.n1)); break;
        case HeldEvent::NoteRef:
        case HeldEvent::NoteBackRef:
        case HeldEvent::NoteEnd: {
            NoteInfo note;
            note.endnote = e.endnote;
            note.serial = e.serial;
            note.label = Stored(h, e.s1, e.n1);
            if (e.type == HeldEvent::NoteRef)
                t.noteRef(t.user, note);
            else if (e.type == HeldEvent::NoteBackRef)
                t.noteBackRef(t.user, note);
            else
                t.noteEnd(t.user, note);
            break;
        }
        case HeldEvent::EnterPicture: {
            PictureInfo picture = e.picture;
            picture.alt = Stored(h, e.s1, e.n1);
            t.enterPicture(t.user, picture);
            break;
        }
        case HeldEvent::PictureBytes: {
            const std::string_view bytes = Stored(h, e.s1, e.n1);
            t.pictureData(t.user, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
            break;
        }
        case HeldEvent::LeavePicture: t.leavePicture(t.user); break;
        }
    }
    h.events.clear();
    h.arena.clear();
    h.blockLooks.clear();
    h.spanLooks.clear();
}

void ResetHold(TableHold& hold) {
    const Events target = hold.target;
    const bool look = hold.look;
    hold = TableHold{};
    hold.target = target;
    hold.look = look;
}

} // namespace qrvl::html5

#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <stdexcept>

namespace core {
class TaskProgress;
}

namespace core::import {

// Reading the files a user brings to an import: XLSX workbooks (with libzip and Qt's XML
// stream reader) and CSV files. A reader gives the cells as the file holds them, with their
// kind, and decides nothing about what they mean; it never evaluates a formula (a formula
// cell gives the value the workbook last computed) and never writes anything.
//
// A file comes from outside and is read as hostile: every archive entry goes through the
// checks of core/zip_entries.h, XML with a document type declaration is refused (so no
// entity, external or internal, is ever expanded), and what is kept in memory is bounded
// (cell size, shared strings, rows, columns, characters in all). A file beyond a bound is
// refused as a whole with a message in the interface language.

// A file that cannot be read, or that is refused; the message is in the interface language.
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Excel's own limit of one cell; a longer cell refuses the file.
inline constexpr int MAX_CELL_CHARS = 32767;
// Rows of one sheet or CSV file, as Excel allows.
inline constexpr int MAX_ROWS = 1048576;
// Columns kept of each row; cells further right are ignored like any extra column.
inline constexpr int MAX_COLUMNS = 256;
// Entries of a workbook's shared-strings table, and characters kept in all. Every kept cell
// counts its characters and CELL_COST more (what the cell itself takes in memory), every kept
// row ROW_COST; so a file of many small cells meets the bound as one of few long ones does.
inline constexpr qint64 MAX_SHARED_STRINGS = 2000000;
inline constexpr qint64 MAX_CHARACTERS = 64 * 1024 * 1024;
inline constexpr qint64 CELL_COST = 40;
inline constexpr qint64 ROW_COST = 24;
// The largest CSV file, and the most any one workbook part may expand to.
inline constexpr qint64 MAX_CSV_BYTES = 256 * 1024 * 1024;
inline constexpr qint64 MAX_PART_BYTES = 1024LL * 1024 * 1024;

struct Cell {
    enum class Kind { Empty, Text, Number, Boolean, Error };
    Kind kind = Kind::Empty;
    // The text of a text cell; the error code of an error cell ("#DIV/0!"); the number as
    // the file writes it for a number cell; "1" or "0" for a boolean cell.
    QString text;
    double number = 0;
    int column = 0; // the cell's column, from 0 ("A")
    bool empty() const { return kind == Kind::Empty; }
};

struct SheetRow {
    int number = 0; // the row's number in the sheet or file, from 1
    // Only the cells that hold a value, in column order; a column left empty is not kept.
    QVector<Cell> cells;

    // The cell of `column` (from 0), or an empty cell when the row holds nothing there.
    const Cell& cell(int column) const;
    // One past the rightmost column that holds a value (0 for a row without cells).
    int width() const { return cells.isEmpty() ? 0 : cells.last().column + 1; }
};

struct Sheet {
    QString name;
    // Rows that hold at least one cell, in order.
    QVector<SheetRow> rows;
};

// The sheets of a workbook in their order; a CSV file gives one sheet named after the file.
struct Workbook {
    QVector<Sheet> sheets;
};

// Throws the ImportError of a file whose kept cells pass MAX_CHARACTERS, naming the bound; for
// those that keep what they read from a file beyond its rows (an import's plan).
[[noreturn]] void refuse_beyond_memory_budget();

// `progress` (may be null) is told the bytes read and asked whether to stop.
Workbook read_xlsx(const QString& path, TaskProgress* progress = nullptr);
Sheet read_csv(const QString& path, TaskProgress* progress = nullptr);

// Reading row by row, for files too large to hold whole: the handler is given each row that
// holds a cell, in order, and returns false to stop reading. Only the row in hand and the
// workbook's shared strings are kept, so memory stays bounded whatever the number of rows.
using RowHandler = std::function<bool(const SheetRow& row)>;

// A workbook opened for reading its sheets one at a time (each as often as needed): the
// archive is checked and the shared strings read when it opens.
class WorkbookFile {
public:
    explicit WorkbookFile(const QString& path);
    ~WorkbookFile();
    WorkbookFile(const WorkbookFile&) = delete;
    WorkbookFile& operator=(const WorkbookFile&) = delete;

    int sheet_count() const;
    QString sheet_name(int sheet) const;
    // The bytes of the sheet's part once unpacked (what `progress` is told as it reads).
    qint64 sheet_bytes(int sheet) const;
    void read_rows(int sheet, const RowHandler& handler, TaskProgress* progress = nullptr) const;

private:
    friend Workbook read_xlsx(const QString& path, TaskProgress* progress);
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

// The rows of a CSV file (decoded and split as parse_csv does), read in pieces; `progress` is
// told the bytes read. The sheet's name is the file's name.
void read_csv_rows(const QString& path, const RowHandler& handler,
                   TaskProgress* progress = nullptr);

// CSV text from its bytes: UTF-8 with or without a byte-order mark, else Windows-1253 (what a
// Greek Excel saves).
QString decode_csv_bytes(QByteArrayView bytes);
QString decode_windows_1253(QByteArrayView bytes);
// The rows of CSV text separated by ";" or "," (whichever the first line uses more outside
// quotes); quoted fields may hold separators, doubled quotes and line breaks.
QVector<SheetRow> parse_csv(const QString& text, TaskProgress* progress = nullptr);

} // namespace core::import

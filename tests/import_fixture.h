/*
 * Turns rows of prefixed strings into the XML parts of a workbook and zips them, and also writes
 * raw bytes for other files. workbook_entries() renders the sheets first, letting them fill one
 * shared string list, and then adds the workbook, relationship and string parts that tie them
 * together. write_zip() stores the resulting entries in order. A test can use write_workbook() for
 * the whole path, or change the entries in between.
 */
#pragma once

// Small workbooks and CSV files for the import tests, written the way other programs write
// them: XLSX by zipping the XML parts directly, so a test controls every cell's kind.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>

#include <zip.h>

#include <utility>

namespace import_fixture {

// One cell of a fixture sheet, by prefix:
//   "#523.18"   a number cell            "?1"        a boolean cell (TRUE)
//   "!#DIV/0!"  an error cell            "~text"     an inline string
//   "=A1*2|650" a formula, cached 650    "$text"     a formula with a cached text
//   ""          no cell at all           anything else: a shared string
using Rows = QVector<QStringList>;

// The first of the rows becomes sheet row 1; rows may differ in length.
struct FixtureSheet {
    QString name;
    Rows rows;
};

// One member of the archive: its path inside the zip and its exact bytes.
struct Entry {
    QString name;
    QByteArray content;
};

// Replaces <, >, & and the double quote with entities that XML also defines, so the result fits
// both element text and a quoted attribute such as a sheet name.
inline QByteArray escaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

// Turns a zero-based column into its letters. This is base 26 without a zero digit, hence the step
// to one-based and the column - 1 in each round: 0 gives "A", 25 "Z" and 26 "AA". For 27 the loop
// starts at 28, puts down "B", goes on with 27 / 26 = 1 and prepends "A", giving "AB".
inline QString column_name(int column) {
    QString name;
    for (++column; column > 0; column = (column - 1) / 26)
        name.prepend(QChar('A' + (column - 1) % 26));
    return name;
}

// Replaces an existing archive at this path. Returns false if opening, adding or the final write
// fails; a name that occurs twice in the entries also fails, as overwriting isn't requested.
inline bool write_zip(const QString& path, const QVector<Entry>& entries) {
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const Entry& entry : entries) {
        // The last argument, 0, leaves the bytes owned by the entry. libzip reads them only in
        // zip_close(), so the entries must stay alive and unchanged until then.
        zip_source_t* source =
            zip_source_buffer(zip, entry.content.constData(), entry.content.size(), 0);
        if (zip_file_add(zip, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // A successful add hands the source over to the archive, but after a failed one it
            // still belongs to the caller. It is freed here before the archive is dropped
            // unwritten.
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

// Appends new texts to the shared list and refers to them by index, so the same list must be
// passed for all sheets of a workbook and its order must not change afterwards.
inline QByteArray sheet_xml(const Rows& rows, QStringList& shared) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                     "main\"><sheetData>";
    for (int r = 0; r < rows.size(); ++r) {
        xml += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < rows[r].size(); ++c) {
            const QString& cell = rows[r][c];
            // An empty string leaves a gap. Later cells keep their place because each one carries
            // its own reference.
            if (cell.isEmpty())
                continue;
            const QByteArray ref = (column_name(c) + QString::number(r + 1)).toLatin1();
            const QString body = cell.mid(1);
            switch (cell.at(0).unicode()) {
            case '#':
                // The body goes in as it stands, without escaping, so a test decides the exact
                // spelling of the number.
                xml += "<c r=\"" + ref + "\"><v>" + body.toLatin1() + "</v></c>";
                break;
            case '?':
                xml += "<c r=\"" + ref + "\" t=\"b\"><v>" + body.toLatin1() + "</v></c>";
                break;
            case '!':
                xml += "<c r=\"" + ref + "\" t=\"e\"><v>" + escaped(body) + "</v></c>";
                break;
            case '~':
                xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + escaped(body) +
                       "</t></is></c>";
                break;
            case '=': {
                // "=A1*2|650" splits into the formula A1*2 and the cached value 650. Without a bar
                // the cached value is empty.
                const QStringList parts = body.split('|');
                xml += "<c r=\"" + ref + "\"><f>" + escaped(parts.value(0)) + "</f><v>" +
                       parts.value(1).toLatin1() + "</v></c>";
                break;
            }
            case '$':
                // The formula is a fixed filler; only the cached text comes from the cell.
                xml += "<c r=\"" + ref + "\" t=\"str\"><f>CONCAT(\"x\")</f><v>" + escaped(body) +
                       "</v></c>";
                break;
            default: {
                // The whole cell is looked up, not the body, since there is no prefix to strip. A
                // repeated text reuses its first index: in mixed_portfolio() "Α-1" follows four
                // headings, gets index 4 and keeps it in the later sheets.
                qsizetype index = shared.indexOf(cell);
                if (index < 0) {
                    index = shared.size();
                    shared << cell;
                }
                xml += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(index) + "</v></c>";
            }
            }
        }
        xml += "</row>";
    }
    xml += "</sheetData></worksheet>";
    return xml;
}

// The parts of a workbook holding `sheets`; more entries may be added before zipping.
inline QVector<Entry> workbook_entries(const QVector<FixtureSheet>& sheets) {
    QStringList shared;
    QVector<Entry> entries;
    QByteArray workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                          "2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/"
                          "officeDocument/2006/relationships\"><sheets>";
    QByteArray relationships =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (int s = 0; s < sheets.size(); ++s) {
        // This one number links the sheet's id, its relationship id and its part name, so the
        // three must stay in step.
        const QByteArray number = QByteArray::number(s + 1);
        workbook += "<sheet name=\"" + escaped(sheets[s].name) + "\" sheetId=\"" + number +
                    "\" r:id=\"rId" + number + "\"/>";
        relationships += "<Relationship Id=\"rId" + number +
                         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/worksheet\" Target=\"worksheets/sheet" +
                         number + ".xml\"/>";
        entries.append(
            {"xl/worksheets/sheet" + number + ".xml", sheet_xml(sheets[s].rows, shared)});
    }
    workbook += "</sheets></workbook>";
    // The id "rIdS" can't clash with the sheets' ids, which end in digits.
    relationships += "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/"
                     "officeDocument/2006/relationships/sharedStrings\" "
                     "Target=\"sharedStrings.xml\"/></Relationships>";
    // Built only after the loop, when the sheets have added all their texts. The list order gives
    // the indexes already written into the cells, and the preserve attribute keeps leading and
    // trailing spaces.
    QByteArray strings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                         "main\">";
    for (const QString& text : shared)
        strings += "<si><t xml:space=\"preserve\">" + escaped(text) + "</t></si>";
    strings += "</sst>";
    entries.append({"xl/workbook.xml", workbook});
    entries.append({"xl/_rels/workbook.xml.rels", relationships});
    entries.append({"xl/sharedStrings.xml", strings});
    // The root relationship leads a reader from the package to the workbook part.
    entries.append(
        Entry{"_rels/.rels",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships xmlns=\"http://"
              "schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
              "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
    return entries;
}

inline bool write_workbook(const QString& path, const QVector<FixtureSheet>& sheets) {
    // The temporary entries live until write_zip() returns, which covers the moment libzip reads
    // them.
    return write_zip(path, workbook_entries(sheets));
}

inline bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Existing content is truncated. A partial write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A small portfolio in Greek headings: two properties, two tenants, a contract naming both
// and three payments, one of them with an amount of three decimals (refused).
inline QVector<FixtureSheet> mixed_portfolio() {
    // The tax number is a number cell for the tenant but text in the contracts and payments. The
    // second tenant has none, so that contract names the tenant instead. Start dates likewise come
    // both as text and as a number.
    return {
        {"Ακίνητα",
         {{"Κωδικός", "Τύπος ακινήτου", "Διεύθυνση", "Τετραγωνικά μέτρα"},
          {"Α-1", "Διαμέρισμα", "Ερμού 1", "#72.5"},
          {"Α-2", "shop", "Σταδίου 2", ""}}},
        {"Ενοικιαστές",
         {{"Ονοματεπώνυμο", "ΑΦΜ", "Email"},
          {"Μαρία Κ.", "#111111111", "maria@example.com"},
          {"Νίκος Π.", "", "nikos@example.com"}}},
        {"Συμφωνητικά",
         {{"Κωδικός ακινήτου", "ΑΦΜ ενοικιαστή", "Ενοικιαστής", "Ημερομηνία έναρξης",
           "Ημερομηνία λήξης", "Αρχικό μηνιαίο ενοίκιο"},
          {"Α-1", "111111111", "", "01/03/2025", "28/02/2028", "#650"},
          {"Α-2", "", "Νίκος Π.", "#45717", "31/12/2026", "1.234,56"}}},
        {"Πληρωμές",
         {{"Κωδικός ακινήτου", "ΑΦΜ ενοικιαστή", "Έναρξη συμφωνητικού", "Μήνας πληρωμής",
           "Ημερομηνία πληρωμής", "Ποσό πληρωμής (€)"},
          {"Α-1", "111111111", "01/03/2025", "03/2025", "05/03/2025", "#650"},
          {"Α-1", "111111111", "01/03/2025", "04/2025", "05/04/2025", "650.5"},
          {"Α-1", "111111111", "01/03/2025", "05/2025", "05/05/2025", "650,555"}}},
    };
}

} // namespace import_fixture

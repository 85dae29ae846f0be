#include "core/import/workbook_reader.h"

#include "base/i18n.h"
#include "core/tasks/task.h"
#include "core/files/zip_entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <memory>

namespace core::import {

ImportError::ImportError(const QString& message) : std::runtime_error(message.toStdString()) {
}

namespace {

constexpr qint64 CHUNK = 64 * 1024;

[[noreturn]] void refuse(const QString& reason) {
    throw ImportError(reason);
}

QString unreadable(const QString& detail) {
    QString text = tr_text("Το αρχείο δεν μπορεί να διαβαστεί.");
    if (!detail.isEmpty())
        text += "\n" + detail;
    return text;
}

[[noreturn]] void refuse_damaged(const QString& detail) {
    refuse(unreadable(tr_text("Το αρχείο είναι κατεστραμμένο ή ελλιπές.") + "\n" + detail));
}

[[noreturn]] void refuse_long_cell(const QString& sheet) {
    refuse(unreadable(tr_text("Ένα κελί του φύλλου %1 ξεπερνά τους %2 χαρακτήρες.")
                          .arg(sheet)
                          .arg(MAX_CELL_CHARS)));
}

[[noreturn]] void refuse_too_large() {
    refuse(unreadable(tr_text("Το αρχείο ξεπερνά το μέγεθος που μπορεί να εισαχθεί.")));
}

[[noreturn]] void refuse_too_many_rows() {
    refuse(unreadable(tr_text("Το αρχείο έχει περισσότερες από %1 γραμμές.").arg(MAX_ROWS)));
}

// Characters kept of the whole file, against MAX_CHARACTERS.
class Budget {
public:
    void spend(qint64 characters) {
        m_used += characters;
        if (m_used > MAX_CHARACTERS)
            refuse_too_large();
    }

private:
    qint64 m_used = 0;
};

// Column index from a cell reference ("B7" -> 1), or -1 when it has no letters.
int column_of(QStringView reference) {
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < 'A' || u > 'Z')
            break;
        column = column * 26 + (u - 'A' + 1);
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

// ---- Archive ---------------------------------------------------------------------------

struct Part {
    zip_uint64_t index = 0;
    qint64 size = 0;
};

// A workbook archive with every entry checked before any is read.
class Archive {
public:
    explicit Archive(const QString& path) {
        int error = 0;
        m_handle.reset(zip_open(zip_path(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
        m_zip = m_handle.get();
        if (!m_zip)
            refuse(unreadable(zip_error_text(error)));
        // A refused entry throws out of this constructor; the handle is released all the same.
        const zip_int64_t count = zip_get_num_entries(m_zip, 0);
        if (count < 0)
            refuse_damaged(zip_strerror(m_zip));
        for (zip_uint64_t index = 0; index < zip_uint64_t(count); ++index) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(m_zip, index, 0, &stat) < 0 || !(stat.valid & ZIP_STAT_NAME) ||
                !(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE))
                refuse_damaged(zip_strerror(m_zip));
            const QString raw = QString::fromUtf8(stat.name);
            const bool directory = raw.endsWith('/') || raw.endsWith('\\');
            const std::optional<QString> name = relative_entry_name(raw, directory);
            if (!name || !is_plain_entry(m_zip, index))
                refuse(unreadable(tr_text("Μη αποδεκτό στοιχείο στο αρχείο: %1").arg(raw)));
            if (!entry_readable(stat))
                refuse(unreadable(tr_text("Το στοιχείο %1 είναι κρυπτογραφημένο ή συμπιεσμένο "
                                          "με άγνωστο τρόπο.")
                                      .arg(raw)));
            const qint64 size = qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(1) << 62));
            const qint64 packed =
                qint64(std::min<zip_uint64_t>(stat.comp_size, zip_uint64_t(1) << 62));
            if (expands_suspiciously(size, packed) || size > MAX_PART_BYTES)
                refuse(unreadable(
                    tr_text("Το στοιχείο %1 αναπτύσσεται σε ύποπτα μεγάλο μέγεθος.").arg(raw)));
            if (!directory)
                m_parts.insert(name->toCaseFolded(), Part{index, size});
        }
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    std::optional<Part> part(const QString& name) const {
        const auto found = m_parts.constFind(name.toCaseFolded());
        if (found == m_parts.constEnd())
            return std::nullopt;
        return *found;
    }
    zip_t* zip() const { return m_zip; }

private:
    ZipReadHandle m_handle;
    zip_t* m_zip = nullptr;
    QHash<QString, Part> m_parts;
};

// One XML part of the archive, read in chunks as the parser asks for them: the part is never
// held whole, and never read beyond the size its entry declares.
class XmlPart {
public:
    XmlPart(const Archive& archive, const QString& name, const Part& part, TaskProgress* progress)
        : m_name(name), m_size(part.size), m_progress(progress) {
        m_file = zip_fopen_index(archive.zip(), part.index, 0);
        if (!m_file)
            refuse_damaged(name + "\n" + zip_strerror(archive.zip()));
        m_buffer.resize(CHUNK);
    }
    ~XmlPart() {
        if (m_file)
            zip_fclose(m_file);
    }
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    // The next token; refuses a document type declaration, an entity reference and
    // malformed XML.
    QXmlStreamReader::TokenType next() {
        for (;;) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
                refuse(unreadable(tr_text("Το αρχείο περιέχει δήλωση τύπου εγγράφου (DTD), "
                                          "που δεν επιτρέπεται.")));
            if (token != QXmlStreamReader::Invalid)
                return token;
            if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !m_ended) {
                feed();
                continue;
            }
            refuse_damaged(m_name + "\n" + m_xml.errorString());
        }
    }
    QXmlStreamReader& xml() { return m_xml; }
    const QString& name() const { return m_name; }

    // The text up to the end of the current element, child elements included (a rich text
    // run), except the phonetic runs of East Asian text; refuses beyond MAX_CELL_CHARS.
    QString element_text(const QString& sheet) {
        QString text;
        int depth = 1;
        int skipped_depth = 0;
        while (depth > 0) {
            const QXmlStreamReader::TokenType token = next();
            if (token == QXmlStreamReader::StartElement) {
                ++depth;
                if (skipped_depth == 0 && m_xml.name() == u"rPh")
                    skipped_depth = depth;
            } else if (token == QXmlStreamReader::EndElement) {
                if (depth == skipped_depth)
                    skipped_depth = 0;
                --depth;
            } else if (token == QXmlStreamReader::Characters && skipped_depth == 0) {
                if (text.size() + m_xml.text().size() > MAX_CELL_CHARS)
                    refuse_long_cell(sheet);
                text += m_xml.text();
            } else if (token == QXmlStreamReader::EndDocument) {
                refuse_damaged(m_name);
            }
        }
        return text;
    }

    // Skips to the end of the current element.
    void skip_element() {
        int depth = 1;
        while (depth > 0) {
            const QXmlStreamReader::TokenType token = next();
            if (token == QXmlStreamReader::StartElement)
                ++depth;
            else if (token == QXmlStreamReader::EndElement)
                --depth;
            else if (token == QXmlStreamReader::EndDocument)
                refuse_damaged(m_name);
        }
    }

private:
    void feed() {
        if (m_progress)
            m_progress->check();
        const zip_int64_t read = zip_fread(m_file, m_buffer.data(), zip_uint64_t(CHUNK));
        if (read < 0)
            refuse_damaged(m_name + "\n" + zip_file_strerror(m_file));
        if (read == 0) {
            m_ended = true;
            if (m_read != m_size)
                refuse_damaged(m_name);
            return;
        }
        m_read += read;
        if (m_read > m_size)
            refuse(unreadable(
                tr_text("Το στοιχείο %1 αναπτύσσεται σε ύποπτα μεγάλο μέγεθος.").arg(m_name)));
        if (m_progress)
            m_progress->advance(read);
        m_xml.addData(QByteArray(m_buffer.constData(), read));
    }

    QString m_name;
    qint64 m_size = 0;
    TaskProgress* m_progress = nullptr;
    zip_file_t* m_file = nullptr;
    QByteArray m_buffer;
    QXmlStreamReader m_xml;
    qint64 m_read = 0;
    bool m_ended = false;
};

// ---- Workbook parts --------------------------------------------------------------------

// The relationships of a part: identifier -> (type, target as a path inside the archive).
struct Relationship {
    QString type;
    QString target;
};

QString resolve_target(const QString& base_folder, const QString& target) {
    QString path = target;
    path.replace('\\', '/');
    if (path.startsWith('/'))
        path = path.mid(1);
    else if (!base_folder.isEmpty())
        path = base_folder + "/" + path;
    path = QDir::cleanPath(path);
    return path.startsWith("../") || path == ".." ? QString() : path;
}

QHash<QString, Relationship> read_relationships(const Archive& archive, const QString& name,
                                                const QString& base_folder) {
    QHash<QString, Relationship> relationships;
    const std::optional<Part> part = archive.part(name);
    if (!part)
        return relationships;
    XmlPart xml(archive, name, *part, nullptr);
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.next();
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::StartElement && xml.xml().name() == u"Relationship") {
            const QXmlStreamAttributes attributes = xml.xml().attributes();
            if (attributes.value("TargetMode") == u"External")
                continue;
            relationships.insert(
                attributes.value("Id").toString(),
                {attributes.value("Type").toString(),
                 resolve_target(base_folder, attributes.value("Target").toString())});
        }
    }
    return relationships;
}

QVector<QString> read_shared_strings(const Archive& archive, const QString& name, Budget& budget) {
    QVector<QString> strings;
    const std::optional<Part> part = archive.part(name);
    if (!part)
        return strings;
    XmlPart xml(archive, name, *part, nullptr);
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.next();
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::StartElement && xml.xml().name() == u"si") {
            if (strings.size() >= MAX_SHARED_STRINGS)
                refuse(unreadable(
                    tr_text("Ο πίνακας κοινών κειμένων του αρχείου είναι υπερβολικά μεγάλος.")));
            QString text = xml.element_text(name);
            budget.spend(text.size() + 1);
            strings.append(std::move(text));
        }
    }
    return strings;
}

Cell make_cell(const QString& type, const QString& value, const QString& inline_text,
               bool has_value, const QVector<QString>& shared, const QString& part) {
    Cell cell;
    if (type == u"inlineStr") {
        cell.kind = inline_text.isEmpty() ? Cell::Kind::Empty : Cell::Kind::Text;
        cell.text = inline_text;
        return cell;
    }
    if (!has_value)
        return cell;
    if (type == u"s") {
        bool ok = false;
        const qint64 index = value.trimmed().toLongLong(&ok);
        if (!ok || index < 0 || index >= shared.size())
            refuse_damaged(part);
        cell.text = shared.at(index);
        cell.kind = cell.text.isEmpty() ? Cell::Kind::Empty : Cell::Kind::Text;
    } else if (type == u"str" || type == u"d") {
        cell.text = value;
        cell.kind = value.isEmpty() ? Cell::Kind::Empty : Cell::Kind::Text;
    } else if (type == u"b") {
        cell.kind = Cell::Kind::Boolean;
        cell.text = value.trimmed() == u"1" ? QStringLiteral("1") : QStringLiteral("0");
        cell.number = cell.text == u"1" ? 1 : 0;
    } else if (type == u"e") {
        cell.kind = Cell::Kind::Error;
        cell.text = value.trimmed();
    } else {
        bool ok = false;
        cell.number = value.trimmed().toDouble(&ok);
        cell.text = value.trimmed();
        cell.kind = ok && std::isfinite(cell.number) ? Cell::Kind::Number : Cell::Kind::Error;
        if (cell.text.isEmpty())
            cell.kind = Cell::Kind::Empty;
    }
    return cell;
}

Sheet read_sheet(const Archive& archive, const QString& name, const QString& part_name,
                 const QVector<QString>& shared, Budget& budget, TaskProgress* progress) {
    Sheet sheet;
    sheet.name = name;
    const std::optional<Part> part = archive.part(part_name);
    if (!part)
        refuse_damaged(part_name);
    XmlPart xml(archive, part_name, *part, progress);
    SheetRow row;
    bool in_row = false;
    int last_row = 0;
    int last_column = -1;
    const auto finish_row = [&] {
        if (in_row && !row.cells.isEmpty()) {
            if (sheet.rows.size() >= MAX_ROWS)
                refuse_too_many_rows();
            sheet.rows.append(std::move(row));
        }
        row = SheetRow();
        in_row = false;
    };
    for (;;) {
        const QXmlStreamReader::TokenType token = xml.next();
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::EndElement && xml.xml().name() == u"row") {
            finish_row();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView element = xml.xml().name();
        if (element == u"row") {
            finish_row();
            bool ok = false;
            const int number = xml.xml().attributes().value("r").toInt(&ok);
            last_row = ok && number > last_row ? number : last_row + 1;
            if (last_row > MAX_ROWS)
                refuse_too_many_rows();
            row.number = last_row;
            in_row = true;
            last_column = -1;
        } else if (element == u"c") {
            if (!in_row)
                refuse_damaged(part_name);
            const QXmlStreamAttributes attributes = xml.xml().attributes();
            const QString type = attributes.value("t").toString();
            const int referenced = column_of(attributes.value("r"));
            const int column = referenced >= 0 ? referenced : last_column + 1;
            last_column = column;
            QString value;
            QString inline_text;
            bool has_value = false;
            int depth = 1;
            while (depth > 0) {
                const QXmlStreamReader::TokenType inner = xml.next();
                if (inner == QXmlStreamReader::EndElement) {
                    --depth;
                } else if (inner == QXmlStreamReader::StartElement) {
                    const QStringView child = xml.xml().name();
                    if (child == u"v") {
                        value = xml.element_text(name);
                        has_value = true;
                    } else if (child == u"is") {
                        inline_text = xml.element_text(name);
                    } else {
                        // A formula's text and anything else: only the cached value counts.
                        xml.skip_element();
                    }
                } else if (inner == QXmlStreamReader::EndDocument) {
                    refuse_damaged(part_name);
                }
            }
            if (column >= MAX_COLUMNS)
                continue;
            Cell cell = make_cell(type, value, inline_text, has_value, shared, part_name);
            if (cell.empty())
                continue;
            budget.spend(cell.text.size() + 8);
            if (row.cells.size() <= column)
                row.cells.resize(column + 1);
            row.cells[column] = std::move(cell);
        }
    }
    finish_row();
    return sheet;
}

} // namespace

Workbook read_xlsx(const QString& path, TaskProgress* progress) {
    if (!QFileInfo(path).isFile())
        refuse(unreadable(QDir::toNativeSeparators(path)));
    const Archive archive(path);
    Budget budget;

    // The workbook part is named by the package's relationships, usually xl/workbook.xml.
    QString workbook_name = QStringLiteral("xl/workbook.xml");
    for (const Relationship& relationship : read_relationships(archive, "_rels/.rels", "")) {
        if (relationship.type.endsWith("/officeDocument") && !relationship.target.isEmpty())
            workbook_name = relationship.target;
    }
    const std::optional<Part> workbook_part = archive.part(workbook_name);
    if (!workbook_part)
        refuse(unreadable(tr_text("Δεν είναι βιβλίο εργασίας Excel (XLSX).")));
    const QString base =
        QFileInfo(workbook_name).path() == "." ? QString() : QFileInfo(workbook_name).path();
    const QHash<QString, Relationship> relationships =
        read_relationships(archive,
                           (base.isEmpty() ? QString() : base + "/") + "_rels/" +
                               QFileInfo(workbook_name).fileName() + ".rels",
                           base);

    QString shared_name = (base.isEmpty() ? QString() : base + "/") + "sharedStrings.xml";
    for (const Relationship& relationship : relationships)
        if (relationship.type.endsWith("/sharedStrings") && !relationship.target.isEmpty())
            shared_name = relationship.target;

    // The sheets in workbook order, with their parts.
    QVector<QPair<QString, QString>> sheets;
    {
        XmlPart xml(archive, workbook_name, *workbook_part, nullptr);
        for (;;) {
            const QXmlStreamReader::TokenType token = xml.next();
            if (token == QXmlStreamReader::EndDocument)
                break;
            if (token != QXmlStreamReader::StartElement || xml.xml().name() != u"sheet")
                continue;
            const QXmlStreamAttributes attributes = xml.xml().attributes();
            QString id;
            for (const QXmlStreamAttribute& attribute : attributes)
                if (attribute.name() == u"id")
                    id = attribute.value().toString();
            const auto relationship = relationships.constFind(id);
            if (relationship == relationships.constEnd() ||
                !relationship->type.endsWith("/worksheet"))
                continue; // a chart sheet or a dialog sheet holds no rows
            sheets.append({attributes.value("name").toString(), relationship->target});
        }
    }

    if (progress) {
        qint64 total = 0;
        for (const auto& sheet : sheets)
            if (const std::optional<Part> part = archive.part(sheet.second))
                total += part->size;
        progress->set_total(total);
    }
    const QVector<QString> shared = read_shared_strings(archive, shared_name, budget);
    Workbook workbook;
    for (const auto& [name, part] : sheets)
        workbook.sheets.append(read_sheet(archive, name, part, shared, budget, progress));
    return workbook;
}

// ---- CSV -------------------------------------------------------------------------------

QString decode_windows_1253(QByteArrayView bytes) {
    // The upper half of the code page; 0 marks a byte the code page leaves undefined.
    static constexpr char16_t UPPER[128] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80
        0,      0x2030, 0,      0x2039, 0,      0,      0,      0,      // 88
        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
        0,      0x2122, 0,      0x203A, 0,      0,      0,      0,      // 98
        0x00A0, 0x0385, 0x0386, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, // A0
        0x00A8, 0x00A9, 0,      0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x2015, // A8
        0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x0384, 0x00B5, 0x00B6, 0x00B7, // B0
        0x0388, 0x0389, 0x038A, 0x00BB, 0x038C, 0x00BD, 0x038E, 0x038F, // B8
        0x0390, 0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397, // C0
        0x0398, 0x0399, 0x039A, 0x039B, 0x039C, 0x039D, 0x039E, 0x039F, // C8
        0x03A0, 0x03A1, 0,      0x03A3, 0x03A4, 0x03A5, 0x03A6, 0x03A7, // D0
        0x03A8, 0x03A9, 0x03AA, 0x03AB, 0x03AC, 0x03AD, 0x03AE, 0x03AF, // D8
        0x03B0, 0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7, // E0
        0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BE, 0x03BF, // E8
        0x03C0, 0x03C1, 0x03C2, 0x03C3, 0x03C4, 0x03C5, 0x03C6, 0x03C7, // F0
        0x03C8, 0x03C9, 0x03CA, 0x03CB, 0x03CC, 0x03CD, 0x03CE, 0,      // F8
    };
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        char16_t u = value < 0x80 ? char16_t(value) : UPPER[value - 0x80];
        *out++ = QChar(u == 0 && value >= 0x80 ? char16_t(0xFFFD) : u);
    }
    return text;
}

QString decode_csv_bytes(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decode_windows_1253(bytes);
}

QVector<SheetRow> parse_csv(const QString& text, TaskProgress* progress) {
    // The separator is the one the first line uses more, outside quotes.
    QChar separator = ';';
    {
        int semicolons = 0;
        int commas = 0;
        bool quoted = false;
        for (const QChar c : text) {
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && (c == '\n' || c == '\r'))
                break;
            else if (!quoted && c == ';')
                ++semicolons;
            else if (!quoted && c == ',')
                ++commas;
        }
        if (commas > semicolons)
            separator = ',';
    }
    if (progress)
        progress->set_total(text.size());

    QVector<SheetRow> rows;
    SheetRow row;
    QString field;
    bool quoted = false;
    bool field_was_quoted = false;
    int line = 1;
    row.number = 1;
    const auto end_field = [&] {
        if (row.cells.size() < MAX_COLUMNS) {
            Cell cell;
            cell.text = field_was_quoted ? field : field.trimmed();
            cell.kind = cell.text.trimmed().isEmpty() ? Cell::Kind::Empty : Cell::Kind::Text;
            row.cells.append(std::move(cell));
        }
        field.clear();
        field_was_quoted = false;
    };
    const auto end_row = [&] {
        end_field();
        bool any = false;
        for (const Cell& cell : row.cells)
            any = any || !cell.empty();
        if (any) {
            if (rows.size() >= MAX_ROWS)
                refuse_too_many_rows();
            while (!row.cells.isEmpty() && row.cells.last().empty())
                row.cells.removeLast();
            rows.append(std::move(row));
        }
        row = SheetRow();
        row.number = line;
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (progress && (i & 0xFFFF) == 0) {
            progress->check();
            progress->advance(i == 0 ? 0 : 0x10000);
        }
        const QChar c = text.at(i);
        if (quoted) {
            if (c == '"') {
                if (i + 1 < size && text.at(i + 1) == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n')
                    ++line;
                field += c;
            }
        } else if (c == '"' && field.trimmed().isEmpty()) {
            quoted = true;
            field_was_quoted = true;
            field.clear();
        } else if (c == separator) {
            end_field();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < size && text.at(i + 1) == '\n')
                ++i;
            ++line;
            end_row();
        } else {
            field += c;
        }
        if (field.size() > MAX_CELL_CHARS)
            refuse_long_cell(QString::number(row.number));
    }
    if (!field.isEmpty() || !row.cells.isEmpty() || field_was_quoted)
        end_row();
    return rows;
}

Sheet read_csv(const QString& path, TaskProgress* progress) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(unreadable(QDir::toNativeSeparators(path) + "\n" + file.errorString()));
    if (file.size() > MAX_CSV_BYTES)
        refuse_too_large();
    const QByteArray bytes = file.read(MAX_CSV_BYTES + 1);
    if (bytes.size() > MAX_CSV_BYTES)
        refuse_too_large();
    Sheet sheet;
    sheet.name = QFileInfo(path).fileName();
    sheet.rows = parse_csv(decode_csv_bytes(bytes), progress);
    return sheet;
}

} // namespace core::import

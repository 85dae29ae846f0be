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
#include <optional>

namespace core::import {

// The message is stored as UTF-8, which is what toStdString() produces, so what() has to be read
// back as UTF-8 for Greek text to survive.
ImportError::ImportError(const QString& message) : std::runtime_error(message.toStdString()) {
}

namespace {

// Unpacked bytes asked of the archive per read; it is also the size of XmlPart's buffer, so the
// two must stay equal.
constexpr qint64 CHUNK = 64 * 1024;

// The single throw of this reader. Being [[noreturn]], it and the helpers built on it let callers
// use a value right after the check, as with `*part` after `if (!part)`.
[[noreturn]] void refuse(const QString& reason) {
    throw ImportError(reason);
}

// Builds the text shown to the user: a general first line, then the detail on a line of its own,
// or no second line when the detail is empty.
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

// The budget in megabytes, as the refusal names it (a kept character takes two bytes).
qint64 budget_megabytes() {
    return MAX_CHARACTERS * 2 / (1024 * 1024);
}

[[noreturn]] void refuse_too_large() {
    refuse(unreadable(tr_text("Τα κελιά του αρχείου ξεπερνούν τα %1 MB που μπορεί να κρατήσει "
                              "μια εισαγωγή στη μνήμη.")
                          .arg(budget_megabytes())));
}

[[noreturn]] void refuse_large_csv() {
    refuse(unreadable(tr_text("Το αρχείο CSV ξεπερνά τα %1 MB που μπορεί να εισαχθούν.")
                          .arg(MAX_CSV_BYTES / (1024 * 1024))));
}

[[noreturn]] void refuse_not_workbook() {
    refuse(unreadable(tr_text("Δεν είναι βιβλίο εργασίας Excel (XLSX).")));
}

[[noreturn]] void refuse_too_many_rows() {
    refuse(unreadable(tr_text("Το αρχείο έχει περισσότερες από %1 γραμμές.").arg(MAX_ROWS)));
}

// Characters kept of the whole file, against MAX_CHARACTERS.
class Budget {
public:
    // Counts first and compares after, so the text that crosses the limit is already in memory;
    // MAX_CELL_CHARS bounds how far one call can overshoot. The total only grows: dropping a text
    // later gives nothing back.
    void spend(qint64 characters) {
        m_used += characters;
        if (m_used > MAX_CHARACTERS)
            refuse_too_large();
    }

    // A row and its cells as they are kept.
    void spend(const SheetRow& row) {
        qint64 characters = ROW_COST;
        for (const Cell& cell : row.cells)
            characters += cell.text.size() + CELL_COST;
        spend(characters);
    }

private:
    qint64 m_used = 0;
};

// A row being read: cells arrive in any column order (a workbook may name its cells' columns)
// and only those with a value are kept, in column order; a later cell of the same column
// replaces the earlier one.
void put_cell(SheetRow& row, Cell&& cell) {
    QVector<Cell>& cells = row.cells;
    if (cells.isEmpty() || cells.last().column < cell.column) {
        cells.append(std::move(cell));
        return;
    }
    const auto at = std::lower_bound(cells.begin(), cells.end(), cell.column,
                                     [](const Cell& c, int column) { return c.column < column; });
    if (at != cells.end() && at->column == cell.column)
        *at = std::move(cell);
    else
        cells.insert(at, std::move(cell));
}

// Column index from a cell reference ("B7" -> 1), or -1 when it has no letters.
int column_of(QStringView reference) {
    // Letters are digits of a base 26 number without a zero, A = 1 to Z = 26, made zero-based at
    // the end. "AA5": A gives 1, the second A gives 1 * 26 + 1 = 27, the 5 stops the loop, and the
    // result is 26, the column after Z (25).
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        const char16_t u = c.toUpper().unicode();
        if (u < 'A' || u > 'Z')
            break;
        column = column * 26 + (u - 'A' + 1);
        // A fourth letter also gives -1, which keeps the sum small (ZZZ is 18277) and makes the
        // caller place the cell by position instead.
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

// ---- Archive ---------------------------------------------------------------------------

struct Part {
    // Position in the archive. Parts are opened by it rather than by name, so the entry read is
    // the very one that was checked.
    zip_uint64_t index = 0;
    // Unpacked size as the entry declares it; XmlPart holds the data to exactly this many bytes.
    qint64 size = 0;
};

// A workbook archive with every entry checked before any is read.
class Archive {
public:
    explicit Archive(const QString& path) {
        int error = 0;
        m_handle.reset(zip_open(zip_path(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
        m_zip = m_handle.get();
        if (!m_zip) {
            // An empty, cut-off or other file that is no ZIP archive at all is not a
            // workbook; only a failure to open the file itself keeps its own reason.
            if (error == ZIP_ER_OPEN || error == ZIP_ER_MEMORY)
                refuse(unreadable(zip_error_text(error)));
            refuse_not_workbook();
        }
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
    // Owns the open archive. m_zip is a plain alias of it, valid as long as this object lives, and
    // an XmlPart opened from it must not outlive it.
    ZipReadHandle m_handle;
    zip_t* m_zip = nullptr;
    QHash<QString, Part> m_parts;
};

// One XML part of the archive, read in chunks as the parser asks for them: the part is never
// held whole, and never read beyond the size its entry declares.
class XmlPart {
public:
    // A part read `plain` (a sheet, with its millions of elements) is read by the part's own
    // scanner of UTF-8 XML, several times faster than the general reader and as strict: a
    // document type declaration, an unknown entity, a mismatched or unclosed element and
    // text outside the root refuse the part. Element names are then compared by local_name().
    // A part in another encoding goes to the general reader.
    XmlPart(const Archive& archive, const QString& name, const Part& part, TaskProgress* progress,
            bool plain = false)
        : m_name(name), m_size(part.size), m_progress(progress) {
        m_file = zip_fopen_index(archive.zip(), part.index, 0);
        if (!m_file)
            refuse_damaged(name + "\n" + zip_strerror(archive.zip()));
        m_buffer.resize(CHUNK);
        m_fast = plain;
        m_xml.setNamespaceProcessing(!plain);
    }

    // The current element's name without its namespace prefix ("x:row" -> "row").
    QStringView local_name() const {
        const QStringView name = m_fast ? QStringView(m_name_text) : m_xml.name();
        const qsizetype colon = name.indexOf(u':');
        return colon < 0 ? name : name.sliced(colon + 1);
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
        if (m_fast && !m_decided)
            decide();
        if (m_fast)
            return fast_next();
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
    const QString& name() const { return m_name; }

    // The current token's text (Characters).
    QStringView text() const { return m_fast ? QStringView(m_text) : m_xml.text(); }
    // An attribute of the current start element, by its name ("r", "t", "name").
    QString attribute(QStringView name) const {
        if (!m_fast)
            return m_xml.attributes().value(name.toString()).toString();
        for (qsizetype i = 0; i < m_attribute_count; ++i)
            if (m_attributes[i].first == name)
                return m_attributes[i].second;
        return QString();
    }
    // The general reader, for parts read without the scanner.
    QXmlStreamReader& xml() { return m_xml; }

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
                if (skipped_depth == 0 && local_name() == u"rPh")
                    skipped_depth = depth;
            } else if (token == QXmlStreamReader::EndElement) {
                if (depth == skipped_depth)
                    skipped_depth = 0;
                --depth;
            } else if (token == QXmlStreamReader::Characters && skipped_depth == 0) {
                if (text.size() + this->text().size() > MAX_CELL_CHARS)
                    refuse_long_cell(sheet);
                // The scanner's text is taken whole when it is the first (nearly always the
                // only) run; the next token gives the scanner a text of its own again.
                if (m_fast && text.isEmpty())
                    text = std::move(m_text);
                else
                    text += this->text();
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
        // More than the entry declares: the archive's record of the part is false.
        if (m_read > m_size)
            refuse_damaged(m_name);
        if (m_progress)
            m_progress->advance(read);
        if (m_fast)
            m_bytes.append(m_buffer.constData(), read);
        else
            m_xml.addData(QByteArray(m_buffer.constData(), read));
    }

    // ---- The scanner ----

    // Reads on until `count` bytes are buffered past the current one, or the part ends.
    bool buffered(qsizetype count) {
        while (m_bytes.size() - m_at < count && !m_ended) {
            if (m_at > 0 && m_at >= m_bytes.size() / 2) {
                m_bytes.remove(0, m_at);
                m_at = 0;
            }
            feed();
        }
        return m_bytes.size() - m_at >= count;
    }

    // Where `needle` is, counted from the current byte, at or after `from`; -1 at the end of
    // the part. A token longer than MAX_TOKEN_BYTES refuses the part.
    qsizetype find(QByteArrayView needle, qsizetype from) {
        for (;;) {
            const qsizetype found = QByteArrayView(m_bytes).sliced(m_at).indexOf(needle, from);
            if (found >= 0)
                return found;
            const qsizetype have = m_bytes.size() - m_at;
            if (m_ended)
                return -1;
            if (have > MAX_TOKEN_BYTES)
                return -2;
            from = std::max<qsizetype>(from, have - needle.size() + 1);
            buffered(have + 1);
        }
    }

    QByteArrayView ahead(qsizetype from, qsizetype length) const {
        return QByteArrayView(m_bytes).sliced(m_at + from, length);
    }

    // The first bytes decide: UTF-8 (or no declaration of another encoding) is scanned.
    void decide() {
        m_decided = true;
        buffered(256);
        const QByteArrayView head = ahead(0, std::min<qsizetype>(256, m_bytes.size() - m_at));
        bool utf8 = !head.startsWith("\xFE\xFF") && !head.startsWith("\xFF\xFE") &&
                    !(head.size() > 1 && head[1] == 0);
        if (head.startsWith("\xEF\xBB\xBF"))
            m_at += 3;
        if (utf8 && head.contains("<?xml")) {
            const qsizetype end = head.indexOf("?>");
            const QByteArray declaration =
                (end < 0 ? head : head.first(end)).toByteArray().toLower();
            const qsizetype encoding = declaration.indexOf("encoding");
            if (encoding >= 0) {
                const QByteArray rest = declaration.mid(encoding + 8);
                utf8 = rest.contains("utf-8") || rest.contains("utf8");
            }
        }
        if (!utf8) {
            m_fast = false;
            m_xml.addData(m_bytes.mid(m_at));
            m_bytes.clear();
            m_at = 0;
        }
    }

    [[noreturn]] void damaged() { refuse_damaged(m_name); }

    // Text of the part with its character and predefined entity references replaced.
    QString decoded(QByteArrayView bytes) {
        if (!bytes.contains('&'))
            return QString::fromUtf8(bytes);
        QByteArray plain;
        plain.reserve(bytes.size());
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != '&') {
                plain += bytes[i];
                continue;
            }
            const qsizetype end = bytes.indexOf(';', i);
            if (end < 0 || end - i > 12)
                damaged();
            const QByteArrayView entity = bytes.sliced(i + 1, end - i - 1);
            i = end;
            if (entity == "lt")
                plain += '<';
            else if (entity == "gt")
                plain += '>';
            else if (entity == "amp")
                plain += '&';
            else if (entity == "quot")
                plain += '"';
            else if (entity == "apos")
                plain += '\'';
            else if (entity.startsWith('#')) {
                bool ok = false;
                const uint code = entity.startsWith("#x") ? entity.sliced(2).toUInt(&ok, 16)
                                                          : entity.sliced(1).toUInt(&ok, 10);
                if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
                    damaged();
                const char32_t character = code;
                plain += QString::fromUcs4(&character, 1).toUtf8();
            } else {
                // An entity no declaration may give here.
                refuse(unreadable(tr_text("Το αρχείο περιέχει δήλωση τύπου εγγράφου (DTD), "
                                          "που δεν επιτρέπεται.")));
            }
        }
        return QString::fromUtf8(plain);
    }

    static bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // `target` set to the text of `bytes`, reusing its memory (names and most attribute
    // values are ASCII; the scanner meets millions of them).
    static void set_text(QString& target, QByteArrayView bytes) {
        for (const char c : bytes)
            if (static_cast<unsigned char>(c) >= 0x80) {
                target = QString::fromUtf8(bytes);
                return;
            }
        target.resize(bytes.size());
        QChar* out = target.data();
        for (const char c : bytes)
            *out++ = QChar(static_cast<unsigned char>(c));
    }

    static QByteArrayView local_of(QByteArrayView name) {
        const qsizetype colon = name.indexOf(':');
        return colon < 0 ? name : name.sliced(colon + 1);
    }

    QXmlStreamReader::TokenType fast_next() {
        m_attribute_count = 0;
        if (m_pending_end) {
            m_pending_end = false;
            pop();
            return QXmlStreamReader::EndElement;
        }
        for (;;) {
            if (!buffered(1)) {
                if (!m_stack.isEmpty() || !m_seen_root)
                    damaged();
                return QXmlStreamReader::EndDocument;
            }
            if (m_bytes[m_at] != '<') {
                qsizetype length = find("<", 0);
                if (length == -1)
                    length = m_bytes.size() - m_at;
                if (length == -2) {
                    // A text longer than a token may be: handed on in pieces, each ending
                    // before a reference and at a whole character.
                    length = MAX_TOKEN_BYTES;
                    const qsizetype amp = ahead(0, length).lastIndexOf('&');
                    if (amp >= 0 && length - amp < 16)
                        length = amp;
                    length -= incomplete_tail(ahead(0, length));
                }
                const QByteArrayView bytes = ahead(0, length);
                if (m_stack.isEmpty()) {
                    for (const char c : bytes)
                        if (!blank(c))
                            damaged();
                    m_at += length;
                    continue;
                }
                m_text = decoded(bytes);
                m_at += length;
                return QXmlStreamReader::Characters;
            }
            if (!buffered(2))
                damaged();
            const char second = m_bytes[m_at + 1];
            if (second == '?') {
                const qsizetype end = find("?>", 2);
                if (end < 0)
                    damaged();
                m_at += end + 2;
                continue;
            }
            if (second == '!') {
                buffered(9);
                const QByteArrayView head = ahead(0, std::min<qsizetype>(9, m_bytes.size() - m_at));
                if (head.startsWith("<!--")) {
                    const qsizetype end = find("-->", 4);
                    if (end < 0)
                        damaged();
                    m_at += end + 3;
                    continue;
                }
                if (head == "<![CDATA[") {
                    const qsizetype end = find("]]>", 9);
                    if (end < 0 || m_stack.isEmpty())
                        damaged();
                    m_text = QString::fromUtf8(ahead(9, end - 9));
                    m_at += end + 3;
                    return QXmlStreamReader::Characters;
                }
                refuse(unreadable(tr_text("Το αρχείο περιέχει δήλωση τύπου εγγράφου (DTD), "
                                          "που δεν επιτρέπεται.")));
            }
            if (second == '/') {
                const qsizetype end = find(">", 2);
                if (end < 0)
                    damaged();
                QByteArrayView name = ahead(2, end - 2);
                while (!name.isEmpty() && blank(name.back()))
                    name.chop(1);
                if (m_stack.isEmpty() ||
                    QByteArrayView(m_stack_names).sliced(m_stack.last()) != name)
                    damaged();
                pop();
                set_text(m_name_text, local_of(name));
                m_at += end + 1;
                return QXmlStreamReader::EndElement;
            }
            return start_element();
        }
    }

    QXmlStreamReader::TokenType start_element() {
        // The tag's end: the first ">" outside a quoted attribute value.
        qsizetype end = 0;
        qsizetype checked = 1;
        char quote = 0;
        for (;;) {
            end = find(">", end + 1);
            if (end < 0)
                damaged();
            for (; checked < end; ++checked) {
                const char c = m_bytes[m_at + checked];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '<') {
                    damaged();
                }
            }
            if (!quote)
                break;
            checked = end + 1;
        }
        QByteArrayView tag = ahead(1, end - 1);
        const bool empty = tag.endsWith('/');
        if (empty)
            tag.chop(1);
        qsizetype at = 0;
        while (at < tag.size() && !blank(tag[at]))
            ++at;
        const QByteArrayView name = tag.first(at);
        if (name.isEmpty() || (m_stack.isEmpty() && m_seen_root))
            damaged();
        while (at < tag.size()) {
            while (at < tag.size() && blank(tag[at]))
                ++at;
            if (at == tag.size())
                break;
            const qsizetype key_start = at;
            while (at < tag.size() && tag[at] != '=' && !blank(tag[at]))
                ++at;
            const QByteArrayView key = tag.sliced(key_start, at - key_start);
            while (at < tag.size() && blank(tag[at]))
                ++at;
            if (key.isEmpty() || at == tag.size() || tag[at] != '=')
                damaged();
            ++at;
            while (at < tag.size() && blank(tag[at]))
                ++at;
            if (at == tag.size() || (tag[at] != '"' && tag[at] != '\''))
                damaged();
            const char mark = tag[at];
            const qsizetype close = tag.indexOf(mark, at + 1);
            if (close < 0)
                damaged();
            if (m_attribute_count == m_attributes.size())
                m_attributes.append(QPair<QString, QString>());
            auto& [stored_key, stored_value] = m_attributes[m_attribute_count++];
            set_text(stored_key, local_of(key));
            const QByteArrayView value = tag.sliced(at + 1, close - at - 1);
            if (value.contains('&'))
                stored_value = decoded(value);
            else
                set_text(stored_value, value);
            at = close + 1;
        }
        m_stack.append(m_stack_names.size());
        m_stack_names.append(name.data(), name.size());
        m_seen_root = true;
        set_text(m_name_text, local_of(name));
        m_at += end + 1;
        m_pending_end = empty;
        return QXmlStreamReader::StartElement;
    }

    // How many bytes at the end begin a UTF-8 character not complete in them.
    static qsizetype incomplete_tail(QByteArrayView bytes) {
        const qsizetype size = bytes.size();
        qsizetype i = size - 1;
        while (i >= 0 && size - i < 4 && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80)
            --i;
        if (i < 0)
            return 0;
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const qsizetype needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        return size - i < needed ? size - i : 0;
    }

    static constexpr qsizetype MAX_TOKEN_BYTES = 1024 * 1024;
    bool m_fast = false;
    bool m_decided = false;
    bool m_seen_root = false;
    bool m_pending_end = false;
    QByteArray m_bytes;
    qsizetype m_at = 0;
    // The open elements' names, one after the other, and where each starts.
    QVector<qsizetype> m_stack;
    QByteArray m_stack_names;
    void pop() {
        m_stack_names.truncate(m_stack.last());
        m_stack.removeLast();
    }
    QString m_name_text;
    QString m_text;
    QVector<QPair<QString, QString>> m_attributes;
    qsizetype m_attribute_count = 0;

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

// A target starting with "/" counts from the archive root, any other from the folder of the part
// that owns the relationships. With base "xl", "worksheets/sheet1.xml" and
// "/xl/worksheets/sheet1.xml" both give "xl/worksheets/sheet1.xml". A target that climbs out of
// the archive, such as "../../a.xml", gives an empty string.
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

// A missing relationships part is not an error but an empty table: the caller then falls back on
// the usual names for the workbook and the shared strings, while sheets, which have no fallback,
// are not found.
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
            // An external target is an address outside the archive, not a part that could be
            // opened.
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

// A cell refers to a text by its position in this table, so empty entries are appended too;
// leaving one out would shift every later text to the wrong cells. A workbook without the part
// gives an empty table.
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
            // The extra 1 makes empty texts count against the budget as well.
            budget.spend(text.size() + 1);
            strings.append(std::move(text));
        }
    }
    return strings;
}

// A plain decimal ("518", "-12.5", "0.35": digits, at most one point, fifteen digits at most)
// read without the general conversion, which a sheet of numbers spends most of its time in.
// The figure is the same: the digits as a whole number and the power of ten are both exact in
// a double, so their quotient is the correctly rounded value of the text. None for any other
// form (an exponent, more digits), which the general conversion reads.
std::optional<double> plain_decimal(QStringView text) {
    static constexpr double POWERS[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    qsizetype at = 0;
    const bool negative = !text.isEmpty() && text.front() == u'-';
    if (negative)
        ++at;
    qint64 whole = 0;
    int digits = 0;
    int decimals = -1; // digits after the point; -1 without a point
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c == u'.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < u'0' || c > u'9' || ++digits > 15)
            return std::nullopt;
        whole = whole * 10 + (c - u'0');
        if (decimals >= 0)
            ++decimals;
    }
    if (digits == 0)
        return std::nullopt;
    const double figure = decimals > 0 ? double(whole) / POWERS[decimals] : double(whole);
    return negative ? -figure : figure;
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
        cell.text = value.trimmed();
        if (const std::optional<double> plain = plain_decimal(cell.text)) {
            cell.number = *plain;
            ok = true;
        } else {
            cell.number = cell.text.toDouble(&ok);
        }
        cell.kind = ok && std::isfinite(cell.number) ? Cell::Kind::Number : Cell::Kind::Error;
        if (cell.text.isEmpty())
            cell.kind = Cell::Kind::Empty;
    }
    return cell;
}

// Reads the rows of one sheet part, handing each row that holds a cell to `handler`.
void read_sheet_rows(const Archive& archive, const QString& name, const QString& part_name,
                     const QVector<QString>& shared, const RowHandler& handler,
                     TaskProgress* progress) {
    const std::optional<Part> part = archive.part(part_name);
    if (!part)
        refuse_damaged(part_name);
    XmlPart xml(archive, part_name, *part, progress, true);
    SheetRow row;
    bool in_row = false;
    bool stopped = false;
    int rows = 0;
    int last_row = 0;
    int last_column = -1;
    const auto finish_row = [&] {
        if (in_row && !row.cells.isEmpty()) {
            if (++rows > MAX_ROWS)
                refuse_too_many_rows();
            stopped = !handler(row);
        }
        row = SheetRow();
        in_row = false;
    };
    while (!stopped) {
        const QXmlStreamReader::TokenType token = xml.next();
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token == QXmlStreamReader::EndElement && xml.local_name() == u"row") {
            finish_row();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView element = xml.local_name();
        if (element == u"row") {
            finish_row();
            if (stopped)
                break;
            bool ok = false;
            const int number = xml.attribute(u"r").toInt(&ok);
            last_row = ok && number > last_row ? number : last_row + 1;
            if (last_row > MAX_ROWS)
                refuse_too_many_rows();
            row.number = last_row;
            in_row = true;
            last_column = -1;
        } else if (element == u"c") {
            if (!in_row)
                refuse_damaged(part_name);
            const QString type = xml.attribute(u"t");
            const int referenced = column_of(xml.attribute(u"r"));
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
                    const QStringView child = xml.local_name();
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
            cell.column = column;
            put_cell(row, std::move(cell));
        }
    }
    if (!stopped)
        finish_row();
}

// A row kept whole, with what it takes counted against the budget.
RowHandler kept_in(QVector<SheetRow>& rows, Budget& budget) {
    return [&rows, &budget](const SheetRow& row) {
        budget.spend(row);
        rows.append(row);
        return true;
    };
}

} // namespace

void refuse_beyond_memory_budget() {
    refuse_too_large();
}

const Cell& SheetRow::cell(int column) const {
    static const Cell empty;
    const auto at = std::lower_bound(cells.cbegin(), cells.cend(), column,
                                     [](const Cell& c, int wanted) { return c.column < wanted; });
    return at != cells.cend() && at->column == column ? *at : empty;
}

struct WorkbookFile::Parts {
    explicit Parts(const QString& path) : archive(path) {}
    Archive archive;
    QVector<QString> shared;
    // The worksheets in workbook order: name and part.
    QVector<QPair<QString, QString>> sheets;
};

WorkbookFile::WorkbookFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        refuse(unreadable(QDir::toNativeSeparators(path)));
    m_parts = std::make_unique<Parts>(path);
    const Archive& archive = m_parts->archive;
    Budget budget;

    // The workbook part is named by the package's relationships, usually xl/workbook.xml.
    QString workbook_name = QStringLiteral("xl/workbook.xml");
    for (const Relationship& relationship : read_relationships(archive, "_rels/.rels", "")) {
        if (relationship.type.endsWith("/officeDocument") && !relationship.target.isEmpty())
            workbook_name = relationship.target;
    }
    const std::optional<Part> workbook_part = archive.part(workbook_name);
    if (!workbook_part)
        refuse_not_workbook();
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
            m_parts->sheets.append({attributes.value("name").toString(), relationship->target});
        }
    }
    m_parts->shared = read_shared_strings(archive, shared_name, budget);
}

WorkbookFile::~WorkbookFile() = default;

int WorkbookFile::sheet_count() const {
    return int(m_parts->sheets.size());
}

QString WorkbookFile::sheet_name(int sheet) const {
    return m_parts->sheets.at(sheet).first;
}

qint64 WorkbookFile::sheet_bytes(int sheet) const {
    const std::optional<Part> part = m_parts->archive.part(m_parts->sheets.at(sheet).second);
    return part ? part->size : 0;
}

void WorkbookFile::read_rows(int sheet, const RowHandler& handler, TaskProgress* progress) const {
    const auto& [name, part] = m_parts->sheets.at(sheet);
    read_sheet_rows(m_parts->archive, name, part, m_parts->shared, handler, progress);
}

Workbook read_xlsx(const QString& path, TaskProgress* progress) {
    const WorkbookFile file(path);
    if (progress) {
        qint64 total = 0;
        for (int s = 0; s < file.sheet_count(); ++s)
            total += file.sheet_bytes(s);
        progress->set_total(total);
    }
    // The shared strings were counted as the file opened; the sheets' cells count here, beside
    // them (a cell's text shares the string's memory, so the count errs on the safe side).
    Budget budget;
    qint64 shared_characters = 0;
    for (const QString& text : file.m_parts->shared)
        shared_characters += text.size() + 1;
    budget.spend(shared_characters);
    Workbook workbook;
    for (int s = 0; s < file.sheet_count(); ++s) {
        Sheet sheet;
        sheet.name = file.sheet_name(s);
        file.read_rows(s, kept_in(sheet.rows, budget), progress);
        workbook.sheets.append(std::move(sheet));
    }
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
    // Left uninitialised because the loop writes every position: one byte always gives exactly one
    // character.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        // char may be signed, and a negative value would pass the test below as if it were below
        // 0x80. Byte 0x80 maps to index 0 of the table and 0xFF to index 127.
        const auto value = static_cast<unsigned char>(byte);
        char16_t u = value < 0x80 ? char16_t(value) : UPPER[value - 0x80];
        *out++ = QChar(u == 0 && value >= 0x80 ? char16_t(0xFFFD) : u);
    }
    return text;
}

// UTF-8 is tried first because it can fail: Greek text in the single-byte code page is rarely
// valid UTF-8. The code page accepts any byte, so tried first it would always win and garble UTF-8
// files.
QString decode_csv_bytes(QByteArrayView bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // Stateless makes a sequence cut off at the end of the data count as an error instead of being
    // held back for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decode_windows_1253(bytes);
}

namespace {

// Whichever of ";" and "," the first line uses more outside quotes (";" when even). The marks
// looked at are ASCII, so bytes of UTF-8 or Windows-1253 are read as the characters they are.
template <typename Text> QChar csv_separator(const Text& text) {
    int semicolons = 0;
    int commas = 0;
    bool quoted = false;
    for (const auto c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted && c == ';')
            ++semicolons;
        else if (!quoted && c == ',')
            ++commas;
    }
    return commas > semicolons ? QChar(',') : QChar(';');
}

// CSV text split into rows as it arrives, piece by piece. Only fields that hold a value are
// kept (an empty field only moves the column on), so a row of empty fields costs nothing.
class CsvParser {
public:
    CsvParser(QChar separator, const RowHandler& handler)
        : m_separator(separator), m_handler(handler) {
        m_row.number = 1;
    }

    // False once the handler has asked to stop.
    bool feed(QStringView text) {
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size && !m_stopped; ++i) {
            const QChar c = text[i];
            if (m_after_cr) {
                m_after_cr = false;
                if (c == '\n')
                    continue;
            }
            if (m_quote_pending) {
                // A quote inside quotes: doubled it is one quote, else it closed the field.
                m_quote_pending = false;
                if (c == '"') {
                    append('"');
                    continue;
                }
                m_quoted = false;
            }
            if (m_quoted) {
                if (c == '"') {
                    m_quote_pending = true;
                } else {
                    if (c == '\n')
                        ++m_line;
                    append(c);
                }
            } else if (c == '"' && m_field.trimmed().isEmpty()) {
                m_quoted = true;
                m_field_was_quoted = true;
                m_field.clear();
            } else if (c == m_separator) {
                end_field();
            } else if (c == '\r' || c == '\n') {
                m_after_cr = c == '\r';
                ++m_line;
                end_row();
            } else {
                append(c);
            }
        }
        return !m_stopped;
    }

    void finish() {
        if (m_stopped)
            return;
        m_quote_pending = false;
        if (!m_field.isEmpty() || m_column > 0 || m_field_was_quoted)
            end_row();
    }

private:
    void append(QChar c) {
        if (m_field.size() >= MAX_CELL_CHARS)
            refuse_long_cell(QString::number(m_row.number));
        m_field += c;
    }

    void end_field() {
        if (m_column < MAX_COLUMNS) {
            QString text = m_field_was_quoted ? m_field : m_field.trimmed();
            if (!text.trimmed().isEmpty()) {
                Cell cell;
                cell.kind = Cell::Kind::Text;
                cell.text = std::move(text);
                cell.column = m_column;
                m_row.cells.append(std::move(cell));
            }
        }
        ++m_column;
        m_field.clear();
        m_field_was_quoted = false;
    }

    void end_row() {
        end_field();
        if (!m_row.cells.isEmpty()) {
            if (++m_rows > MAX_ROWS)
                refuse_too_many_rows();
            m_stopped = !m_handler(m_row);
        }
        m_row = SheetRow();
        m_row.number = m_line;
        m_column = 0;
    }

    QChar m_separator;
    const RowHandler& m_handler;
    SheetRow m_row;
    QString m_field;
    int m_column = 0;
    int m_line = 1;
    int m_rows = 0;
    bool m_quoted = false;
    bool m_quote_pending = false;
    bool m_field_was_quoted = false;
    bool m_after_cr = false;
    bool m_stopped = false;
};

// How many bytes at the end of `bytes` begin a UTF-8 character that the next piece completes.
qsizetype incomplete_utf8_tail(QByteArrayView bytes) {
    const qsizetype size = bytes.size();
    qsizetype i = size - 1;
    while (i >= 0 && size - i < 4 && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80)
        --i;
    if (i < 0)
        return 0;
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const qsizetype needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return size - i < needed ? size - i : 0;
}

constexpr qint64 CSV_PIECE = 1024 * 1024;

// Reads the file's bytes in pieces, each ending at a whole UTF-8 character (the last piece
// ends where the file does), after a UTF-8 byte-order mark; `piece` returns false to stop.
void csv_pieces(QFile& file, const std::function<bool(QByteArrayView)>& piece) {
    if (!file.seek(0))
        refuse(unreadable(file.errorString()));
    QByteArray carried;
    bool first = true;
    qint64 total = 0;
    for (;;) {
        QByteArray bytes = carried + file.read(CSV_PIECE);
        if (file.error() != QFileDevice::NoError)
            refuse(unreadable(file.errorString()));
        total += bytes.size() - carried.size();
        if (total > MAX_CSV_BYTES)
            refuse_large_csv();
        const bool last = file.atEnd() || bytes.size() == carried.size();
        carried.clear();
        QByteArrayView view(bytes);
        if (first && view.startsWith("\xEF\xBB\xBF"))
            view = view.sliced(3);
        first = false;
        if (!last) {
            const qsizetype tail = incomplete_utf8_tail(view);
            carried = view.last(tail).toByteArray();
            view.chop(tail);
        }
        if (!piece(view) || last)
            return;
    }
}

} // namespace

QVector<SheetRow> parse_csv(const QString& text, TaskProgress* progress) {
    if (progress)
        progress->set_total(text.size());
    QVector<SheetRow> rows;
    Budget budget;
    const RowHandler keep = kept_in(rows, budget);
    CsvParser parser(csv_separator(QStringView(text)), keep);
    for (qsizetype at = 0; at < text.size(); at += 0x10000) {
        if (progress)
            progress->check();
        const QStringView piece =
            QStringView(text).sliced(at, std::min<qsizetype>(0x10000, text.size() - at));
        parser.feed(piece);
        if (progress)
            progress->advance(piece.size());
    }
    parser.finish();
    return rows;
}

void read_csv_rows(const QString& path, const RowHandler& handler, TaskProgress* progress) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(unreadable(QDir::toNativeSeparators(path) + "\n" + file.errorString()));
    if (file.size() > MAX_CSV_BYTES)
        refuse_large_csv();
    // First the whole file is checked as UTF-8 (what decides how it is read), and the
    // separator taken from its first line; then it is read again, decoded and split.
    bool utf8 = true;
    QChar separator;
    csv_pieces(file, [&](QByteArrayView bytes) {
        if (separator.isNull())
            separator = csv_separator(bytes);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytes);
        utf8 = !decoder.hasError();
        return utf8;
    });
    if (separator.isNull())
        separator = ';';
    // The file's bytes follow what the progress has counted already.
    const qint64 base = progress ? progress->done() : 0;
    if (progress)
        progress->set_total(base + file.size());
    CsvParser parser(separator, handler);
    bool stopped = false;
    csv_pieces(file, [&](QByteArrayView bytes) {
        if (progress)
            progress->check();
        if (utf8) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoder.decode(bytes);
            stopped = !parser.feed(text);
        } else {
            stopped = !parser.feed(decode_windows_1253(bytes));
        }
        if (progress)
            progress->advance(bytes.size());
        return !stopped;
    });
    if (!stopped)
        parser.finish();
    if (progress)
        progress->set_done(base + file.size()); // a byte-order mark included
}

Sheet read_csv(const QString& path, TaskProgress* progress) {
    Sheet sheet;
    sheet.name = QFileInfo(path).fileName();
    Budget budget;
    read_csv_rows(path, kept_in(sheet.rows, budget), progress);
    return sheet;
}

} // namespace core::import

#include "core/oversight/kept_figures.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <functional>
#include <mutex>
#include <unordered_map>

namespace core {

std::optional<DataState> read_data_state(Connection& connection) {
    DataState state;
    const char* file = sqlite3_db_filename(connection.handle(), "main");
    // A database in memory or in a temporary file has no name to keep figures under.
    if (!file || !*file)
        return std::nullopt;
    state.file = QFileInfo(QString::fromUtf8(file)).absoluteFilePath();
    try {
        // Rows inserted under new keys raise their table's sequence instead of the counter.
        // Rows inserted under new keys raise their table's sequence instead of the counter;
        // the payments, which have no insert trigger, are counted (from their smallest
        // index, about a millisecond for 150,000).
        Statement& row = connection.cached(QStringLiteral(
            "SELECT generation, counter, (SELECT COALESCE(SUM(seq), 0) FROM sqlite_sequence), "
            "(SELECT COUNT(*) FROM sqlite_sequence), (SELECT COUNT(*) FROM payments) "
            "FROM data_changes WHERE id = 1"));
        if (!row.step())
            return std::nullopt;
        state.generation = row.text(0);
        state.counter = row.integer(1);
        state.sequences = row.integer(2);
        state.sequenced_tables = row.integer(3);
        state.payments = row.integer(4);
        row.reset();
        Statement& layout = connection.cached(QStringLiteral("PRAGMA schema_version"));
        if (!layout.step())
            return std::nullopt;
        state.schema_version = layout.integer(0);
        layout.reset();
    } catch (const DbError&) {
        // An older file not yet upgraded has no change record: nothing of it is kept.
        return std::nullopt;
    }
    if (state.generation.isEmpty())
        return std::nullopt;
    return state;
}

ReadSnapshot::ReadSnapshot(Connection& connection) : m_connection(connection) {
    if (sqlite3_get_autocommit(connection.handle()) != 0) {
        connection.exec(QStringLiteral("BEGIN"));
        m_owned = true;
    }
}

ReadSnapshot::~ReadSnapshot() {
    // Only reads were made under it: ending it loses nothing.
    if (m_owned && sqlite3_get_autocommit(m_connection.handle()) == 0)
        sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

namespace {

// Of each type of figures (a report may hold hundreds of thousands of rows) the last few
// asked for: the same day in both languages, every kind of report for one choice of dates.
constexpr std::size_t MOST_KEPT_OF_A_TYPE = 8;

struct Entry {
    DataState state;
    std::shared_ptr<const void> value;
    quint64 used = 0; // when it was last given or kept, for dropping the oldest
};

// Figures are found by their type and name, never ordered by type: with MinGW the order of
// two type_info objects is by name for most types and by address for those of an unnamed
// namespace, which is no order at all once both meet in one map (a range erased by key then
// ran past the map's end).
struct Key {
    std::type_index type;
    QString what;
    bool operator==(const Key& other) const = default;
};

struct KeyHash {
    std::size_t operator()(const Key& key) const {
        return key.type.hash_code() ^ (std::size_t(qHash(key.what)) * 0x9E3779B97F4A7C15ULL);
    }
};

struct Store {
    std::mutex mutex;
    std::unordered_map<Key, Entry, KeyHash> entries;
    quint64 clock = 0;
    KeptFigureCounts counts;
};

Store& store() {
    static Store value;
    return value;
}

} // namespace

namespace kept_detail {

std::shared_ptr<const void> find(std::type_index type, const QString& what,
                                 const DataState& state) {
    Store& kept = store();
    const std::lock_guard lock(kept.mutex);
    const auto it = kept.entries.find(Key{type, what});
    if (it == kept.entries.end() || !(it->second.state == state))
        return nullptr;
    it->second.used = ++kept.clock;
    ++kept.counts.reused;
    return it->second.value;
}

void keep(std::type_index type, const QString& what, const DataState& state,
          std::shared_ptr<const void> value) {
    Store& kept = store();
    const std::lock_guard lock(kept.mutex);
    // Figures of another state of the same file are stale; those of another file stay for
    // when it is opened again, unless it changed meanwhile (then its state differs).
    for (auto it = kept.entries.begin(); it != kept.entries.end();) {
        if (it->second.state.file == state.file && !(it->second.state == state))
            it = kept.entries.erase(it);
        else
            ++it;
    }
    kept.entries.erase(Key{type, what});
    for (;;) {
        std::size_t of_type = 0;
        auto oldest = kept.entries.end();
        for (auto it = kept.entries.begin(); it != kept.entries.end(); ++it) {
            if (it->first.type != type)
                continue;
            ++of_type;
            if (oldest == kept.entries.end() || it->second.used < oldest->second.used)
                oldest = it;
        }
        if (of_type < MOST_KEPT_OF_A_TYPE)
            break;
        kept.entries.erase(oldest);
    }
    kept.entries.insert_or_assign(Key{type, what}, Entry{state, std::move(value), ++kept.clock});
}

void note_computed() {
    Store& kept = store();
    const std::lock_guard lock(kept.mutex);
    ++kept.counts.computed;
}

} // namespace kept_detail

void forget_kept_figures() {
    Store& kept = store();
    const std::lock_guard lock(kept.mutex);
    kept.entries.clear();
}

KeptFigureCounts kept_figure_counts() {
    Store& kept = store();
    const std::lock_guard lock(kept.mutex);
    return kept.counts;
}

} // namespace core

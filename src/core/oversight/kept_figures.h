#pragma once

#include "database/sqlite.h"

#include <QString>

#include <memory>
#include <optional>
#include <typeindex>
#include <utility>

namespace core {

// One state of a database file, as its change record (database/data_changes.h) names it:
// the same file, generation, counter, sequences and layout mean the same rows. The layout's version
// (SQLite's schema cookie) counts what no trigger sees: a table dropped or made again, a
// column added.
struct DataState {
    QString file; // the file the connection opened, absolute
    QString generation;
    qint64 counter = 0;
    // The keys given so far by the tables that never give one twice, added up, and how many
    // such tables have given any: an insert under a new key raises them.
    qint64 sequences = 0;
    qint64 sequenced_tables = 0;
    // The payments have no insert trigger (bulk inserts): their number tells an insert
    // under a key given before (a payment back from the bin).
    qint64 payments = 0;
    qint64 schema_version = 0;
    bool operator==(const DataState& other) const = default;
};

// The state the connection reads, in the read transaction it holds (see ReadSnapshot); none
// when the file has no change record, and then nothing read from it is kept. One indexed
// read.
std::optional<DataState> read_data_state(Connection& connection);

// A read transaction on the connection for as long as this lives, unless the connection is
// already in one: every read made under it, the state first, sees one state of the file.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Connection& connection);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    Connection& m_connection;
    bool m_owned = false;
};

// Figures kept between page openings. Each is kept under what it is (its type and a text
// naming everything else it depends on: the day, the language, a report's choices) together
// with the state of the file it was computed on, and is given again only while the file is
// in that state; a figure of any other state is dropped when a newer one is kept. Safe to use
// from any thread: the computation runs outside the lock, so two threads may compute the
// same figures at once, and either result is kept.
namespace kept_detail {
std::shared_ptr<const void> find(std::type_index type, const QString& what,
                                 const DataState& state);
void keep(std::type_index type, const QString& what, const DataState& state,
          std::shared_ptr<const void> value);
void note_computed();
} // namespace kept_detail

// The figures `what` of type T for the state the connection reads now: those kept for that
// state, else `compute(connection)`, kept when `keepable(result)` says so. The caller holds
// the read transaction (ReadSnapshot) in which the state and the computation read, so that
// what is kept is exactly what that state gives.
template <typename T, typename Compute, typename Keepable>
T kept_figures(Connection& connection, const QString& what, Compute&& compute,
               Keepable&& keepable) {
    const std::optional<DataState> state = read_data_state(connection);
    const std::type_index type(typeid(T));
    if (state) {
        if (const std::shared_ptr<const void> found = kept_detail::find(type, what, *state))
            return *static_cast<const T*>(found.get());
    }
    kept_detail::note_computed();
    T value = compute(connection);
    if (state && keepable(value))
        kept_detail::keep(type, what, *state, std::make_shared<const T>(value));
    return value;
}

template <typename T, typename Compute>
T kept_figures(Connection& connection, const QString& what, Compute&& compute) {
    return kept_figures<T>(connection, what, std::forward<Compute>(compute),
                           [](const T&) { return true; });
}

// Drops every kept figure: the next request computes afresh.
void forget_kept_figures();

// How often kept figures were given again and how often they were computed, since the start.
struct KeptFigureCounts {
    qint64 reused = 0;
    qint64 computed = 0;
};
KeptFigureCounts kept_figure_counts();

} // namespace core

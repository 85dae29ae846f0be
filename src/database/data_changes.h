#pragma once

#include <QString>

namespace core {

// The change record of a database file (created by create_database): the table
// `data_changes` holds one row, a random `generation` given whenever the row is inserted
// (a new file, a restored one) and a `counter` that a trigger on every other table raises
// at each row written, in the writing transaction itself, whoever writes; a row inserted
// under a new key of a table whose keys are never given twice raises that table's sequence
// (sqlite_sequence) instead, which tells the same at no cost per row; the payments have no
// insert trigger at all, and the number of their rows tells the rest.

// True when `sql`, a trigger's text as the file's catalogue keeps it, is the program's own
// change counting of `table` (or, for `data_changes` itself, the new generation of an
// inserted row). Other triggers are a file's own.
bool is_change_record_trigger(const QString& table, const QString& sql);

} // namespace core

#pragma once

#include "database/sqlite.h"

#include <QString>
#include <QStringList>

namespace core {

inline constexpr const char* DATE_FORMAT = "%d/%m/%Y";
inline constexpr const char* DATABASE_NAME = "MyData.db";
inline constexpr const char* LEGACY_DATABASE_NAME = "velunor.db";

// The data folder (the executable's folder, or the one a test set).
QString data_dir();
// The database file of this run. Decided once per data folder: a lone legacy file is
// renamed to the current name first; if that rename fails the legacy name is used.
QString database_file();
// Forgets the decision above (a change of data folder makes it again by itself).
void reset_database_file();
// Makes database_file() name `path` until the data folder changes or this is called again.
// The backup code upgrades a copy of a file chosen for a restore this way.
void set_database_file(const QString& path);

// A new connection to the database file with foreign keys enforced.
Connection get_connection();

// Creates or upgrades every start-up table, index, default setting and stored code, and
// writes the version rows, on one connection with one commit. Repeatable without change.
void create_database();

QStringList get_table_columns(Connection& connection, const QString& table_name);
bool column_exists(Connection& connection, const QString& table_name, const QString& column_name);
// Adds the column when absent; returns true when it was added.
bool add_column_if_missing(Connection& connection, const QString& table_name,
                           const QString& column_name, const QString& definition);
// Turns the older Greek labels into codes and writes the two version rows; no commit.
void migrate_database_to_v3(Connection& connection);

// The contracts page's check: older contract columns, the rent-period and file tables.
void ensure_database();
// The tenants page's check: adds `company_name` when an older table lacks it.
void ensure_company_name_column();

} // namespace core

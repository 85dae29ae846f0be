/*
 * Gives a test its own data folder: the constructor redirects the app root, and SetUp then creates
 * the folders and database there.
 */
#include "support/temp_data.h"

#include "base/clock.h"
#include "base/paths.h"
#include "database/db.h"

namespace testing_support {

TempData::TempData() { core::set_app_root(m_dir.path()); }

TempData::~TempData() {
    core::clear_now();
    core::reset_database_file();
}

void DatabaseTest::SetUp() {
    m_data = std::make_unique<TempData>();
    core::ensure_user_folders();
    core::create_database();
}

} // namespace testing_support

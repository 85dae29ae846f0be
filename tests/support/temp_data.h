#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace testing_support {

// Points the data folder at a fresh temporary folder for the life of the object and resets
// the fixed clock on the way out.
class TempData {
public:
    TempData();
    ~TempData();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// A GoogleTest fixture with its own data folder and a created database.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    std::unique_ptr<TempData> m_data;
};

} // namespace testing_support

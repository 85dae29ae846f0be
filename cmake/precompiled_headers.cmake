# The Qt and standard headers nearly every file includes, parsed once per kind of target
# instead of once per file: a clean build (CI, the Windows build) takes about a third less.
# Each file still includes what it uses; the precompiled set only saves the parsing.
set(CASOVEL_CORE_PCH
  <QString> <QStringList> <QVector> <QHash> <QMap> <QSet> <QDate> <QDateTime> <QDir> <QFile>
  <QFileInfo> <QVariant> <QRegularExpression> <QCoreApplication>
  <algorithm> <functional> <memory> <optional> <stdexcept> <vector>)
set(CASOVEL_UI_PCH
  ${CASOVEL_CORE_PCH}
  <QWidget> <QLabel> <QPushButton> <QLineEdit> <QComboBox> <QCheckBox> <QVBoxLayout>
  <QHBoxLayout> <QGridLayout> <QScrollArea> <QHeaderView> <QTreeView> <QTableWidget>
  <QApplication> <QDialog> <QTimer>)
set(CASOVEL_TEST_CORE_PCH ${CASOVEL_CORE_PCH} <gtest/gtest.h>)
set(CASOVEL_TEST_UI_PCH ${CASOVEL_UI_PCH} <gtest/gtest.h> <QtTest>)

# casovel_precompile(TARGET KIND): gives TARGET the precompiled headers of KIND (CORE, UI,
# TEST_CORE, TEST_UI). The project has no C files.
function(casovel_precompile target kind)
  target_precompile_headers(${target} PRIVATE ${CASOVEL_${kind}_PCH})
endfunction()

# casovel_reuse_precompiled(TARGET FROM): TARGET, compiled with the same options as FROM, uses
# FROM's precompiled headers rather than making its own.
function(casovel_reuse_precompiled target from)
  target_precompile_headers(${target} REUSE_FROM ${from})
endfunction()

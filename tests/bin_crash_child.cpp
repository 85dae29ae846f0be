// A child process for the bin's kill tests: runs one bin operation on the data folder it is
// given and kills itself, as a power cut or kill -9 would, at the named step.
//
//   bin_crash_child <data folder> delete <tenant id> <unused> <step>
//   bin_crash_child <data folder> restore <unused> <bin item> <step>

#include "core/records/bin.h"
#include "base/paths.h"
#include "database/db.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace {

[[noreturn]] void die() {
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 9);
#else
    kill(getpid(), SIGKILL);
#endif
    for (;;) {
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6)
        return 2;
    QCoreApplication app(argc, argv);
    core::set_app_root(QString::fromLocal8Bit(argv[1]));
    core::reset_database_file();
    const std::string step = argv[5];
    core::set_bin_checkpoint([step](const char* name) {
        if (step == name)
            die();
    });
    try {
        if (std::strcmp(argv[2], "delete") == 0)
            core::move_to_bin(core::BinKind::Tenant, QByteArray(argv[3]).toLongLong());
        else
            core::restore_from_bin(QByteArray(argv[4]).toLongLong());
    } catch (const std::exception&) {
        return 3;
    }
    return 0;
}

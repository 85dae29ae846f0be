#pragma once

#include "app/platform/desktop_notifier.h"

#include <QList>
#include <QPair>
#include <QString>

namespace testing_support {

// A desktop that records every notification it is handed and takes it or not as told.
class FakeNotifier : public ui::DesktopNotifier {
public:
    bool notify(const QString& title, const QString& body) override {
        notified.append({title, body});
        return accepts;
    }
    QList<QPair<QString, QString>> notified;
    bool accepts = true;
};

} // namespace testing_support

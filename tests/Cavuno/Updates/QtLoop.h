#pragma once

#include "support/Await.h"

#include <QCoreApplication>

namespace Testing {

/// Runs `task` to its end in real time, with Qt's events flowing, and gives its result.
template <typename T>
T awaitWithQt(Base::Task<T> task) {
    static char name[] = "cavuno";
    static char* arguments[] = {name, nullptr};
    static int count = 1;
    if (!qApp) {
        qputenv("QT_NO_GLIB", "1");
        new QCoreApplication(count, arguments); // Qt supports only one in a process's life.
    }

    Base::EventLoop loop;
    Started started(loop, std::move(task));
    const Base::Instant deadline = loop.now() + 60s;
    while (!started.isDone() && loop.now() < deadline) {
        QCoreApplication::processEvents();
        loop.runOnce(1ms);
    }
    return started.result();
}

} // namespace Testing

#include "Platform/Linux/Desktop/PaintingThreads.h"

#include <QThreadPool>

#include <latch>
#include <memory>

namespace Platform {

void keepPaintingThreads() {
    QThreadPool& pool = *QThreadPool::globalInstance();
    pool.setExpiryTimeout(-1);
    // Each job waits until all have started, so each has a thread of its own. Shared, because the last to leave the
    // latch may still be inside it when the others, and this function, have gone on.
    const int count = pool.maxThreadCount();
    const auto started = std::make_shared<std::latch>(count + 1);
    for (int index = 0; index < count; ++index) {
        pool.start([started] { started->arrive_and_wait(); });
    }
    started->arrive_and_wait();
}

} // namespace Platform

#include <QMetaObject>
#include <QObject>
#include <utility>

#include "wizard/BatchJob.h"

namespace zv::wizard {
namespace {

class QtUiQueue : public UiQueue {
public:
    void post(std::function<void()> call) override {
        QMetaObject::invokeMethod(&receiver_, std::move(call), Qt::QueuedConnection);
    }

private:
    // Lives in the thread that made the queue; the events queued for it go
    // with it.
    QObject receiver_;
};

}  // namespace

std::unique_ptr<UiQueue> makeQtUiQueue() { return std::make_unique<QtUiQueue>(); }

}  // namespace zv::wizard

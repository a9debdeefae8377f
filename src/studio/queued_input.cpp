#include "studio/queued_input.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QInputEvent>

#include "studio/run_input.h"

namespace quobel::studio {

namespace {

// How long after a run input stamped during it may still come in.
constexpr qint64 kLateWindowMs = 3000;
// Input this close to the run's end counts as typed during it.
constexpr quint64 kMarginMs = 30;

}  // namespace

QueuedInputGuard::QueuedInputGuard(QObject* parent) : QObject(parent) {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

QueuedInputGuard::~QueuedInputGuard() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool QueuedInputGuard::drop(QEvent* event) {
    // An accepted override keeps the key from reaching a shortcut as well.
    if (event->type() == QEvent::ShortcutOverride) event->accept();
    return true;
}

void QueuedInputGuard::run_ended() {
    if (last_stamp_ != 0) {
        cutoff_ = last_stamp_ + static_cast<quint64>(since_last_.elapsed()) + kMarginMs;
        since_cutoff_.start();
    }
    draining_ = true;
    // Round after round until a round finds nothing more: the window system's events pass
    // through more than one queue before they are delivered.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    draining_ = false;
}

bool QueuedInputGuard::eventFilter(QObject* target, QEvent* event) {
    auto* input = dynamic_cast<QInputEvent*>(event);
    if (!input) return QObject::eventFilter(target, event);
    // Text typed into the prompt during a run is the next command: it is kept.
    const bool for_prompt = is_prompt_key(target, *event, prompt_);
    if (draining_) return for_prompt ? false : drop(event);
    const quint64 stamp = input->timestamp();
    // Events made by the program itself carry no stamp.
    if (stamp == 0) return false;
    if (cutoff_) {
        if (stamp <= *cutoff_ && since_cutoff_.elapsed() < kLateWindowMs)
            return for_prompt ? false : drop(event);
        cutoff_.reset();
    }
    if (stamp > last_stamp_) {
        last_stamp_ = stamp;
        since_last_.start();
    }
    return false;
}

}  // namespace quobel::studio

#include "studio/queued_input.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QObject>

namespace quobel::studio {

namespace {

// Swallows every input event while installed on the application.
class InputSink : public QObject {
  public:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::Shortcut ||
            dynamic_cast<QInputEvent*>(event))
            return true;
        return QObject::eventFilter(target, event);
    }
};

}  // namespace

void discard_queued_input() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    InputSink sink;
    application->installEventFilter(&sink);
    // The window system's queue first, then what handling it posted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    application->removeEventFilter(&sink);
}

}  // namespace quobel::studio

/*
 * Lets the window look at its events while a Python line runs, turning the stop keys into an
 * interrupt and swallowing other user input. stop_python_lines_with_keys registers the poll once;
 * each poll then puts a filter on the application, processes the waiting events and takes the
 * filter off again.
 */
#include "studio/python_stop_keys.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

#include "session/python_interrupt.h"

namespace quobel::studio {

namespace {

// Types not listed, such as paint and timer events, go through, so the window keeps repainting
// during a line.
bool is_user_input(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::FileOpen:
        case QEvent::Close:
        case QEvent::Quit:
            return true;
        default:
            return false;
    }
}

// Installed on the application while the poll looks at the events.
class StopKeys : public QObject {
  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The stop key is a KeyPress, so the next line swallows it as well and no widget sees it.
        if (is_python_stop_key(*event)) python::interrupt_running_line();
        return is_user_input(event->type());
    }
};

void look_at_events() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    // The filter lives for one poll only; between polls and after the line, input takes its normal
    // way.
    StopKeys filter;
    application->installEventFilter(&filter);
    // Socket notifiers would let a second launch hand over files to open.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    application->removeEventFilter(&filter);
}

}  // namespace

bool is_python_stop_key(const QEvent& event) {
    if (event.type() != QEvent::KeyPress) return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    if (key.key() == Qt::Key_Escape) return true;
    // Ctrl+Break: the Pause key with Ctrl, which some keyboards send as Cancel.
    const bool control = key.modifiers().testFlag(Qt::ControlModifier);
    // Cancel counts with or without Ctrl, while Pause needs it.
    return key.key() == Qt::Key_Cancel || (control && key.key() == Qt::Key_Pause);
}

void stop_python_lines_with_keys() {
    python::set_poll_while_running(look_at_events);
}

}  // namespace quobel::studio

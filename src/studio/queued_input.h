#pragma once
// A command runs on the GUI thread, so while it runs the window reads its input only now and
// then, and some of the keys and clicks of that time wait, to arrive afterwards as if meant
// for whatever has the focus then. The guard drops them, but for text typed into the prompt,
// which goes there (a command typed ahead is kept whole). Under X they can reach the program
// well after the command has ended, so besides what is queued when the run ends, it treats so
// what the window system stamped before that moment.

#include <QElapsedTimer>
#include <QObject>
#include <optional>

class QWidget;

namespace quobel::studio {

class QueuedInputGuard : public QObject {
  public:
    // Watches the application's input from now on.
    explicit QueuedInputGuard(QObject* parent = nullptr);
    ~QueuedInputGuard() override;

    // A run has just ended: delivers everything waiting except user input (keys, mouse
    // buttons and moves, wheel turns, touches), which is dropped, text typed into the prompt
    // apart; for a while afterwards it treats so input the window system stamped before now.
    void run_ended();
    // The prompt whose typed text is kept (none: nothing is).
    void set_prompt(const QWidget* prompt) { prompt_ = prompt; }

  protected:
    bool eventFilter(QObject* target, QEvent* event) override;

  private:
    // Drops the event, so that neither its widget nor a shortcut sees it.
    static bool drop(QEvent* event);

    bool draining_ = false;
    const QWidget* prompt_ = nullptr;
    // The newest window-system stamp seen (milliseconds, the window system's own clock), and
    // how long ago it came.
    quint64 last_stamp_ = 0;
    QElapsedTimer since_last_;
    // Input stamped at or before this is from the run that ended; dropped until newer input
    // comes or the late window passes.
    std::optional<quint64> cutoff_;
    QElapsedTimer since_cutoff_;
};

}  // namespace quobel::studio

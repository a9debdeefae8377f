/*
 * Loads, edits and saves one do-file, and wires the Run buttons above it to the window. Bytes are
 * decoded strictly on opening, and failures become exceptions that start with the file's path.
 * Saving goes through a temporary file, and the editor's path and modified flag change only after
 * that has succeeded. The pane and its editor point at each other, so either can be reached from
 * the other.
 */
#include "studio/dofile_editor.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <stdexcept>

#include "studio/highlighter.h"
#include "studio/theme.h"
#include "studio/window.h"

namespace quobel::studio {

namespace {

std::runtime_error file_error(const QString& path, const QString& reason) {
    return std::runtime_error((path + ": " + reason).toStdString());
}

}  // namespace

// Line ends are unified on the raw bytes, which works because a CR or LF byte never occurs inside
// a multi-byte UTF-8 character.
QString decode_dofile(const QByteArray& bytes) {
    QByteArray unified;
    unified.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        const char byte = bytes[at];
        if (byte == '\r') {
            unified.append('\n');
            // Skips the LF of a CR LF pair, so "a\r\nb\rc" yields two line breaks, not three.
            if (at + 1 < bytes.size() && bytes[at + 1] == '\n') ++at;
        } else {
            unified.append(byte);
        }
    }
    // A decoder that keeps the byte-order mark as the text's first character.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
    // The conversion runs when the result is stored in the QString, so hasError() means something
    // only after this line. The stateless flag makes a character cut off at the end an error too.
    QString text = decoder.decode(unified);
    if (decoder.hasError()) throw std::runtime_error("not valid UTF-8 text");
    return text;
}

DoFileEditor::DoFileEditor(const std::optional<QString>& given) : QPlainTextEdit(nullptr) {
    setFont(mono_font());
    // Measured in fractional pixels: a blank 7.5 wide gives stops every 30.
    setTabStopDistance(4 * QFontMetricsF(mono_font()).horizontalAdvance(' '));
    path = given;
    highlighter = new StataHighlighter(document());
    // A path with nothing behind it gives an empty editor that still remembers the path, so a
    // later save creates the file there.
    if (path && !path->isEmpty() && QFileInfo::exists(*path)) {
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly)) throw file_error(*path, file.errorString());
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) throw file_error(*path, file.errorString());
        try {
            setPlainText(decode_dofile(bytes));
        } catch (const std::runtime_error& error) {
            // decode_dofile sees only bytes, so the path is added to its message here.
            throw file_error(*path, QString::fromUtf8(error.what()));
        }
    }
    // Loading the text must not count as an edit.
    document()->setModified(false);
}

DoFileEditor::~DoFileEditor() = default;

QString DoFileEditor::name() const {
    if (path && !path->isEmpty()) return QFileInfo(*path).fileName();
    return "untitled.do";
}

QString DoFileEditor::selected_or_current_line() const {
    const QTextCursor cursor = textCursor();
    // Qt separates the lines of a selection with U+2029, which has to become a newline before the
    // text can be run as separate lines.
    if (cursor.hasSelection()) return cursor.selectedText().replace(QChar(0x2029), '\n');
    return cursor.block().text();
}

void DoFileEditor::advance_one_line() {
    QTextCursor cursor = textCursor();
    // On the last line the move fails and the cursor stays put.
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::MoveAnchor);
    setTextCursor(cursor);
}

bool DoFileEditor::save(const std::optional<QString>& given) {
    // An empty `given` counts as none and falls back to the editor's own path.
    const QString target = given && !given->isEmpty() ? *given : path.value_or(QString());
    if (target.isEmpty()) return false;
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) throw file_error(target, file.errorString());
    // Line ends go out as LF whatever the file had before, while a byte-order mark kept by
    // decode_dofile is written back.
    const QByteArray bytes = toPlainText().toUtf8();
    // The target is replaced only in commit(). A short write throws before that, and the
    // unfinished temporary file is dropped with `file`.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw file_error(target, file.errorString());
    // Saving under a new name makes that file the editor's own from here on.
    path = target;
    document()->setModified(false);
    return true;
}

// Both pointers must be non-null: the editor is dereferenced and the window receives the clicks.
DoFilePane::DoFilePane(DoFileEditor* given, StudioWindow* window) : QWidget(nullptr) {
    editor = given;
    editor->pane = this;
    auto* run = new QPushButton(QString::fromUtf8("\u25b6  Run"));
    run->setToolTip("Run the whole do-file");
    connect(run, &QPushButton::clicked, window, &StudioWindow::run_dofile);
    auto* selection = new QPushButton("Run selection");
    selection->setToolTip("Run the selected lines, or the line the cursor is on");
    connect(selection, &QPushButton::clicked, window, &StudioWindow::run_selection);
    run_button = run;
    run_selection_button = selection;

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addWidget(run_button);
    buttons->addWidget(run_selection_button);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(8);
    layout->addLayout(buttons);
    // Adding the editor to the layout makes it a child of this pane, which then deletes it.
    layout->addWidget(editor);
}

}  // namespace quobel::studio

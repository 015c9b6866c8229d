#include "ui/kit/message_box.h"

#include "text/gbk.h"
#include "ui/kit/widget_text.h"

#include <QMessageBox>
#include <QPushButton>

#include <optional>
#include <utility>

namespace lorvane {

namespace {

std::optional<MessageBox::Answer>& next_answer() {
    static std::optional<MessageBox::Answer> answer;
    return answer;
}

MessageBox::Recorder*& recorder() {
    static MessageBox::Recorder* current = nullptr;
    return current;
}

QMessageBox::Icon icon_of(MessageBox::Kind kind) {
    switch (kind) {
    case MessageBox::Kind::information:
        return QMessageBox::Information;
    case MessageBox::Kind::warning:
        return QMessageBox::Warning;
    case MessageBox::Kind::question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MessageBox::Recorder::Recorder() {
    recorder() = this;
}

MessageBox::Recorder::~Recorder() {
    if (recorder() == this) {
        recorder() = nullptr;
    }
}

// Shows the box, or takes the answer a test has set, and tells whether OK was chosen.
bool MessageBox::ask(Kind kind, const Text& text, const Text& title) {
    const Text& shown_title = title.empty() ? MessageBox::default_title() : title;
    if (Recorder* log = recorder()) {
        log->boxes_.push_back({kind, text, shown_title});
    }

    if (const std::optional<MessageBox::Answer> answer = std::exchange(next_answer(), std::nullopt)) {
        return *answer == MessageBox::Ok;
    }

    const bool with_cancel = kind != MessageBox::Kind::information;
    const QMessageBox::StandardButtons buttons =
        with_cancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::StandardButtons(QMessageBox::Ok);
    QMessageBox box(icon_of(kind), to_qstring(shown_title), to_qstring(text), buttons);
    box.setWindowModality(Qt::ApplicationModal);
    // Named here as well as in Qt's Chinese translation, so that the program's own boxes speak Chinese
    // also where that translation is not installed.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    if (with_cancel) {
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    }
    // The close box and Esc both press the escape button, so they abandon just as Cancel does.
    box.setEscapeButton(with_cancel ? QMessageBox::Cancel : QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

void MessageBox::information(const Text& text, const Text& title) {
    ask(Kind::information, text, title);
}

bool MessageBox::warning(const Text& text, const Text& title) {
    return ask(Kind::warning, text, title);
}

bool MessageBox::question(const Text& text, const Text& title) {
    return ask(Kind::question, text, title);
}

const Text& MessageBox::default_title() {
    static const Text title = gbk("信息：");
    return title;
}

void MessageBox::setNextAnswer(Answer answer) {
    next_answer() = answer;
}

} // namespace lorvane

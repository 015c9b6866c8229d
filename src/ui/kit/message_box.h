#pragma once

// Every message box of the program goes through here. A box has no owner window and is modal for
// the whole program; only OK confirms, while Cancel, Esc and the close box abandon.
//
// Tests answer the next box through setNextAnswer: that box is then not shown, and the answer is
// used once. While a MessageBox::Recorder lives, every box asked for, shown or answered, is written
// to it; without one nothing is kept.

#include "text/text.h"

#include <vector>

namespace lorvane {

class MessageBox {
public:
    enum class Kind { information, warning, question };
    enum Answer { Ok, Cancel };

    struct Record {
        Kind kind;
        Text text;
        Text title; // as shown: the default title when none was given
    };

    // Information icon and OK.
    static void information(const Text& text, const Text& title = {});
    // Exclamation icon, OK and Cancel. True only for OK.
    static bool warning(const Text& text, const Text& title);
    // Question icon, OK and Cancel. True only for OK.
    static bool question(const Text& text, const Text& title = {});

    // The title of a box that was given none: "信息：", with a full-width colon.
    static const Text& default_title();

    static void setNextAnswer(Answer answer);

    // Records the boxes asked for while it lives. One at a time.
    class Recorder {
    public:
        Recorder();
        ~Recorder();
        Recorder(const Recorder&) = delete;
        Recorder& operator=(const Recorder&) = delete;

        const std::vector<Record>& boxes() const { return boxes_; }
        void clear() { boxes_.clear(); }

    private:
        friend class MessageBox;
        std::vector<Record> boxes_;
    };

private:
    static bool ask(Kind kind, const Text& text, const Text& title);
};

} // namespace lorvane

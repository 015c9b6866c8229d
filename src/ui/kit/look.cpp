#include "ui/kit/look.h"

#include "ui/kit/app_icon.h"
#include "ui/kit/keyboard.h"

#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLibraryInfo>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTranslator>
#include <QWidget>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

constexpr int font_pixel_size = 12;

const QString toolkit_translation_name = u"lorvane-toolkit-translation"_s;

// Keeps the roles `adjust` derives set from the palette the widget would otherwise have. Setting the
// same palette again changes nothing and sends no further change, so the palette change the
// follower's own setPalette causes ends there.
class PaletteFollower : public QObject {
public:
    PaletteFollower(QWidget& widget, std::function<void(const QPalette&, QPalette&)> adjust)
        : QObject(&widget), widget_(widget), adjust_(std::move(adjust)) {
        widget.installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &widget_ && event->type() == QEvent::PaletteChange) {
            apply();
        }
        return false;
    }

private:
    void apply() {
        // Derived from the parent's palette and not the widget's own, where a derived role stands:
        // a shade taken from a shade would grow darker with every change.
        const QWidget* parent = widget_.isWindow() ? nullptr : widget_.parentWidget();
        const QPalette natural = parent != nullptr ? parent->palette() : QApplication::palette(&widget_);
        QPalette own;
        adjust_(natural, own);
        widget_.setPalette(own);
    }

    QWidget& widget_;
    std::function<void(const QPalette&, QPalette&)> adjust_;
};

} // namespace

QFont program_font() {
    QFont font(u"WenQuanYi Micro Hei"_s);
    // Windows has its own CJK faces where WenQuanYi is not installed.
    font.setFamilies({u"WenQuanYi Micro Hei"_s, u"Microsoft YaHei"_s, u"SimSun"_s});
    font.setPixelSize(font_pixel_size);
    return font;
}

void apply_program_look() {
    QApplication::setFont(program_font());
    QApplication::setWindowIcon(app_icon());
    load_toolkit_translation();
    install_keyboard_conventions();
}

bool load_toolkit_translation() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return false;
    }
    if (application->findChild<QTranslator*>(toolkit_translation_name, Qt::FindDirectChildrenOnly) != nullptr) {
        return true;
    }
    auto* translation = new QTranslator(application);
    translation->setObjectName(toolkit_translation_name);
#ifdef LORVANE_BUNDLED_TRANSLATION
    // Windows has no Qt installed beside the program: the texts are inside it.
    const QString folder = u":/lorvane/translations"_s;
#else
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
    if (!translation->load(u"qtbase_zh_CN"_s, folder) || !QCoreApplication::installTranslator(translation)) {
        delete translation;
        return false;
    }
    return true;
}

void follow_palette(QWidget& widget, std::function<void(const QPalette& natural, QPalette& own)> adjust) {
    new PaletteFollower(widget, std::move(adjust));
}

void set_up_fixed_window(QWidget& window, QSize client_size) {
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window.setFixedSize(client_size);

    follow_palette(window, [](const QPalette& natural, QPalette& own) {
        own.setColor(QPalette::Window, natural.color(QPalette::Button));
    });

    // The frame is the window manager's and not known before the window is shown, so it is the
    // client area that is centred; the frame adds a few pixels at the left and top.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        window.move(area.x() + (area.width() - client_size.width()) / 2,
                    area.y() + (area.height() - client_size.height()) / 2);
    }

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &window, &QWidget::close);
}

void set_up_dialog_frame(QDialog& dialog, QSize client_size, Qt::WindowFlags buttons) {
    set_up_fixed_window(dialog, client_size);
    // A plain window type would get no WM_TRANSIENT_FOR under X11 and so a taskbar button of its
    // own; the dialog type keeps it with its owner.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | buttons);
}

QString first_start_hint() {
    return u"请先点击“默认链接设置”添加或导入链接"_s;
}

void place_label(QLabel& label, QStringView name, QRect place, QStringView caption) {
    label.setObjectName(name.toString());
    label.setGeometry(place);
    label.setText(caption.toString());
    label.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label.setWordWrap(false);
}

void place_button(QPushButton& button, QStringView name, QRect place, QStringView caption) {
    button.setObjectName(name.toString());
    button.setGeometry(place);
    button.setText(caption.toString());
    // Buttons in a dialog are auto-default unless told otherwise.
    button.setAutoDefault(false);
    button.setDefault(false);
}

} // namespace lorvane

#include "ui/main/address_pickup.h"

#include "store/snapshot.h"
#include "text/gbk.h"
#include "ui/kit/widget_text.h"
#include "ui/main/main_window.h"
#include "web/address.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

constexpr std::string_view option_off = "0";
constexpr std::string_view option_on = "1";

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The link a drop carries (the first, in its encoded form, which GBK cannot spoil), or its text.
QString dropped_text(const QMimeData& mime) {
    for (const QUrl& url : mime.urls()) {
        if (!url.isEmpty()) {
            return url.toString(QUrl::FullyEncoded);
        }
    }
    return mime.hasText() ? mime.text() : QString();
}

} // namespace

const Text& clipboard_option_key() {
    static const Text name = gbk("读取剪贴板");
    return name;
}

Text clipboard_address_to_take(const Text& clipboard, const Text& edit_box, const Text& last_taken,
                               const Text& last_combined) {
    if (clipboard.size() > outside_text_limit) {
        return {};
    }
    Text address = address_in_pasted_text(clipboard);
    const bool box_free = std::all_of(edit_box.begin(), edit_box.end(), is_blank) || edit_box == last_combined;
    if (!box_free || !is_plain_web_address(address) || address == last_taken ||
        address == address_in_pasted_text(edit_box)) {
        return {};
    }
    return address;
}

AddressPickup::AddressPickup(MainWindow& window, QPlainTextEdit& edit, QPushButton& combine_button, DataFile data)
    : QObject(&window), window_(window), edit_(edit), combine_button_(combine_button), data_(std::move(data)),
      menu_(new QMenu(&window)), clipboard_option_(menu_->addAction(u"自动读取剪贴板中的网址"_s)) {
    edit_.setPlaceholderText(u"粘贴视频网页地址,或把网址拖到这里"_s);
    menu_->setObjectName(u"背景菜单"_s);
    clipboard_option_->setCheckable(true);
    clipboard_option_->setChecked(true);
    // Only the user's click is remembered; the value read from the file is not written back.
    connect(clipboard_option_, &QAction::triggered, this, [this](bool on) { save_option(on); });

    window_.setAcceptDrops(true);
    combine_button_.setAcceptDrops(true);
    window_.installEventFilter(this);
    combine_button_.installEventFilter(this);
    // The box takes drops as an editor does, into its text at the cursor; a drop from elsewhere
    // replaces its text instead, as anywhere else on the window.
    edit_.viewport()->installEventFilter(this);
}

AddressPickup::~AddressPickup() = default;

void AddressPickup::read_option(const DataSnapshot& data) {
    clipboard_option_->setChecked(data.read_entry(selector_section(), clipboard_option_key()) != option_off);
}

void AddressPickup::note_combined() {
    last_combined_ = edit_.toPlainText();
}

bool AddressPickup::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (watched == &window_) {
            take_from_clipboard();
        }
        return false;
    case QEvent::ContextMenu:
        return watched == &window_ && show_background_menu(*static_cast<QContextMenuEvent*>(event));
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // Text dragged inside the box is the editor's own business.
        const QObject* source = static_cast<QDropEvent*>(event)->source();
        if (watched == edit_.viewport() && (source == &edit_ || source == edit_.viewport())) {
            return false;
        }
        return take_drop(*event, watched == &combine_button_);
    }
    default:
        return false;
    }
}

void AddressPickup::take_from_clipboard() {
    if (!clipboard_option_->isChecked()) {
        return;
    }
    const QString clipboard = QGuiApplication::clipboard()->text();
    // A long text is not even converted: the rule turns it down by its length.
    if (clipboard.size() > static_cast<qsizetype>(outside_text_limit)) {
        return;
    }
    const Text address = clipboard_address_to_take(from_qstring(clipboard), from_qstring(edit_.toPlainText()),
                                                   last_taken_, from_qstring(last_combined_));
    if (address.empty()) {
        return;
    }
    last_taken_ = address;
    edit_.setPlainText(clipboard.trimmed());
    // Selected, so that typing replaces it.
    edit_.selectAll();
    edit_.setFocus(Qt::OtherFocusReason);
}

bool AddressPickup::show_background_menu(const QContextMenuEvent& event) {
    // The background is the window itself and the captions on it; a control's right click is its own.
    QWidget* under = window_.childAt(event.pos());
    if (under != nullptr && qobject_cast<QLabel*>(under) == nullptr) {
        return false;
    }
    menu_->popup(event.globalPos());
    return true;
}

bool AddressPickup::take_drop(QEvent& event, bool combine) {
    auto& drop = static_cast<QDropEvent&>(event);
    const QString text = dropped_text(*drop.mimeData());
    // Copied, never moved: the place the text came from keeps it.
    if (text.isEmpty() || !(drop.possibleActions() & Qt::CopyAction)) {
        return false;
    }
    drop.setDropAction(Qt::CopyAction);
    drop.accept();
    if (event.type() != QEvent::Drop) {
        return true;
    }
    edit_.setPlainText(text);
    if (combine) {
        // After the drop is over: a combine may show a box, which is not to be run inside the drop.
        QMetaObject::invokeMethod(&window_, &MainWindow::combine_and_open, Qt::QueuedConnection);
    }
    return true;
}

void AddressPickup::save_option(bool on) const {
    data_.write_entry(selector_section(), clipboard_option_key(), Text(on ? option_on : option_off));
}

void MainWindow::set_up_address_pickup() {
    address_pickup = new AddressPickup(*this, *address_edit, *combine_button, services_.data);
    // A link or text dropped on the selector's field goes to 编辑框1, as anywhere else on the window.
    link_selector->lineEdit()->setAcceptDrops(false);
}

} // namespace lorvane

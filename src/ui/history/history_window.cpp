// The history window as a window: its controls at their places, the list's columns, and the modal
// run from the main window.

#include "ui/history/history_window.h"

#include "text/gbk.h"
#include "ui/kit/check_list.h"
#include "ui/kit/look.h"

#include <QPushButton>
#include <QTableView>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

// The window was drawn as 665 x 436 pixels with a Windows frame. Here the window manager adds its own
// frame, so the client area is chosen to hold the 660-pixel list and the buttons below it with an
// 8-pixel margin under them.
constexpr QSize client_size{660, 408};

constexpr QRect record_list_place{0, 0, 660, 360};
constexpr QRect use_button_place{96, 368, 80, 32};
constexpr QRect remove_ticked_button_place{288, 368, 80, 32};
constexpr QRect remove_all_button_place{472, 368, 80, 32};

// Each column holds its longest usual content: a six-digit number beside the check box, a full date
// and time ("2026年12月12日19时18分59秒"); the title and the address share the rest, and a cut one shows
// itself whole as a tooltip. The user may drag any column wider.
constexpr int number_width = 72;
constexpr int date_width = 176;
constexpr int title_width = 230;
constexpr int address_width = 166; // with the vertical scroll bar, no sideways scrolling

std::vector<CheckListColumn> history_columns() {
    return {{gbk("序号"), number_width},
            {gbk("浏览日期"), date_width},
            {gbk("网页标题"), title_width},
            {gbk("页面地址"), address_width}};
}

} // namespace

HistoryWindow::HistoryWindow(Services services, QWidget& owner)
    : QDialog(&owner), services_(std::move(services)), record_list(new QTableView(this)),
      use_button(new QPushButton(this)), remove_ticked_button(new QPushButton(this)),
      remove_all_button(new QPushButton(this)), model_(new CheckListModel(history_columns(), this)) {
    setWindowTitle(u"浏览历史记录"_s);
    set_up_dialog_frame(*this, client_size,
                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    set_up_controls();

    prepare_history_window();
}

HistoryWindow::~HistoryWindow() = default;

TextList HistoryWindow::listed_keys() const {
    return model_->keys();
}

void HistoryWindow::set_up_controls() {
    record_list->setObjectName(u"历史记录超级列表框"_s);
    record_list->setGeometry(record_list_place);
    setup_check_list(*record_list, *model_);
    // Tab leaves the list for the buttons instead of stepping through its cells.
    record_list->setTabKeyNavigation(false);

    place_button(*use_button, u"使用选中项按钮", use_button_place, u"使用选中项");
    place_button(*remove_ticked_button, u"删除勾选项按钮", remove_ticked_button_place, u"删除勾选项");
    place_button(*remove_all_button, u"全部删除按钮", remove_all_button_place, u"全部删除");
    connect(use_button, &QPushButton::clicked, this, &HistoryWindow::use_selected_record);
    connect(remove_ticked_button, &QPushButton::clicked, this, &HistoryWindow::remove_ticked_records);
    connect(remove_all_button, &QPushButton::clicked, this, &HistoryWindow::remove_all_records);

    setTabOrder(record_list, use_button);
    setTabOrder(use_button, remove_ticked_button);
    setTabOrder(remove_ticked_button, remove_all_button);
}

} // namespace lorvane

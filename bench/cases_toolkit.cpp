// The toolkit's own cost of showing as many rows as the history holds: a table view of the history
// list's size and set-up over a model that does nothing but hand out the rows' texts, beside which
// the history window's figure is judged.

#include "cases.h"
#include "measure.h"

#include "ui/kit/check_list.h"
#include "ui/kit/widget_text.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QHeaderView>
#include <QTableView>

#include <array>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace lorvane::bench {

namespace {

// The history window's client area and its list's place in it, and the list's columns: number,
// browse date, title, address.
constexpr QSize dialog_client_size{660, 408};
constexpr QRect list_place{0, 0, 660, 360};
constexpr std::array column_widths{50, 150, 239, 200};
constexpr int row_text_padding = 4;

// The history list's texts as they are, GBK, each converted when the view asks for it, as the
// program's list converts them; a check box in the first column, never ticked.
class PlainRows : public QAbstractTableModel {
public:
    explicit PlainRows(const std::vector<CheckListRow>& rows) : rows_(rows) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(column_widths.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole) {
            const TextList& cells = rows_[static_cast<std::size_t>(index.row())].cells;
            return to_qstring(cells[static_cast<std::size_t>(index.column())]);
        }
        if (role == Qt::CheckStateRole && index.column() == 0) {
            return Qt::Unchecked;
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        return index.column() == 0 ? flags | Qt::ItemIsUserCheckable : flags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
            return {};
        }
        static const std::array titles{u"序号"_s, u"浏览日期"_s, u"网页标题"_s, u"页面地址"_s};
        return titles.at(static_cast<std::size_t>(section));
    }

private:
    const std::vector<CheckListRow>& rows_;
};

// Rows of one height and fixed columns, as the program's report lists are set up, so that the view
// lays out a long list without measuring its rows.
void set_up_as_report_list(QTableView& view) {
    view.setFrameShape(QFrame::NoFrame);
    QHeaderView* const rows = view.verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(view.fontMetrics().height() + row_text_padding);
    QHeaderView* const columns = view.horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Fixed);
    for (std::size_t column = 0; column < column_widths.size(); ++column) {
        columns->resizeSection(static_cast<int>(column), column_widths[column]);
    }
}

} // namespace

Run toolkit_rows_run(const ProgramFolder& folder) {
    folder.restore();
    const auto rows = std::make_shared<const std::vector<CheckListRow>>(plain_rows(window_rows(folder.data())));
    if (rows->size() != folder.records()) {
        fail("the toolkit rows do not hold every generated record");
    }
    return [&folder, rows] {
        const Stopwatch watch;
        PlainRows model(*rows);
        const auto dialog = std::make_unique<QDialog>();
        dialog->setFixedSize(dialog_client_size);
        auto* const view = new QTableView(dialog.get());
        view->setGeometry(list_place);
        view->setModel(&model);
        set_up_as_report_list(*view);
        const PaintProbe probe(*view->viewport());
        dialog->show();
        wait_until_painted(probe);
        const double ms = watch.elapsed_ms();
        if (view->model()->rowCount() != static_cast<int>(folder.records()) || view->rowAt(0) != 0) {
            fail("the toolkit's view does not show the history's rows from the first");
        }
        return ms;
    };
}

Spread time_toolkit_rows(const ProgramFolder& folder, int repetitions) {
    return median_of_runs(repetitions, toolkit_rows_run(folder));
}

} // namespace lorvane::bench

// The cases of the history window's search and sort over a long history, beside the plain search
// that is the machine's own limit for the search.

#include "cases.h"
#include "measure.h"

#include "text/gbk.h"
#include "ui/history/history_window.h"
#include "ui/kit/check_list.h"
#include "ui/kit/widget_text.h"
#include "ui/main/main_window.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace lorvane::bench {

namespace {

// Times the history window's search and sorts, beside a plain loop that is the search's own limit.
// Each case builds one shown and painted window once and keeps it alive through a shared pointer
// held by its run closure, so every run acts on the same window. Each run first puts the window
// back in one state outside the time (search field emptied, or sort_records(0, true) applied) and
// drains events. It then times one change until the list's viewport paints again and fails the
// case on a wrong row count. Column 2 is the title column the header clicks target.
constexpr int title_column = 2;

QLineEdit& search_field(HistoryWindow& window) {
    auto* const field = window.findChild<QLineEdit*>(u"历史记录搜索框"_s);
    if (field == nullptr) {
        fail("the history window has no search field");
    }
    return *field;
}

// Runs `change` on the shown window and returns the time until its list has been painted again.
template <typename Change> double until_painted(HistoryWindow& window, Change change) {
    // The probe is made before the change, so only a paint after the change ends the wait.
    const PaintProbe probe(list_viewport(window));
    const Stopwatch watch;
    change();
    wait_until_painted(probe);
    return watch.elapsed_ms();
}

} // namespace

Text history_search_text() {
    return gbk("庆余年");
}

namespace {

// A history window over the folder's file, shown and painted, for a case's runs to act on.
struct ShownHistory {
    explicit ShownHistory(const ProgramFolder& folder) : services(services_answering_at_once(folder.path())) {
        show_painted(window);
    }
    // Members are built in declaration order, so services must stay first: main and window are
    // built from it, and the window is painted only in the constructor's body, once all three
    // exist.
    Services services;
    MainWindow main{services};
    HistoryWindow window{services, main};
};

std::shared_ptr<ShownHistory> shown_history(const ProgramFolder& folder) {
    // Restored before the window is built, since the window reads the file when it is constructed.
    folder.restore();
    return std::make_shared<ShownHistory>(folder);
}

} // namespace

Run history_filter_run(const ProgramFolder& folder) {
    const auto shown = shown_history(folder);
    return [&folder, shown] {
        HistoryWindow& window = shown->window;
        QLineEdit& field = search_field(window);
        // Emptying the field and draining events outside the time lets the relisting of every row
        // finish first, so the timed paint holds only the keystroke's filter.
        field.clear();
        drain_events();
        const QString typed = to_qstring(history_search_text());
        const double ms = until_painted(window, [&] { field.setText(typed); });
        const int found = window.records().row_count();
        // The text is in about one record of fourteen, so 14,000 records give roughly 1,000 rows;
        // none or all would mean the filter did not narrow the list.
        if (found == 0 || found >= static_cast<int>(folder.records())) {
            fail("the search found no record, or every one");
        }
        return ms;
    };
}

Spread time_history_filter(const ProgramFolder& folder, int repetitions) {
    return median_of_runs(repetitions, history_filter_run(folder));
}

Run plain_search_run(const ProgramFolder& folder) {
    folder.restore();
    // The rows are built once, before any run; the closure holds its own shared pointer, so they
    // outlive this function.
    const auto rows = std::make_shared<const CheckListRows>(window_rows(folder.data()));
    return [rows] {
        const Text needle = history_search_text();
        const Stopwatch watch;
        std::size_t found = 0;
        for (std::size_t row = 0; row < rows->size(); ++row) {
            bool match = false;
            // Column 0 is skipped, and the loop stops at the first matching cell so that each row
            // counts at most once.
            for (std::size_t column = 1; column < rows->columns() && !match; ++column) {
                match = rows->cell(row, column).find(needle) != std::string_view::npos;
            }
            found += match ? 1 : 0;
        }
        const double elapsed = watch.elapsed_ms();
        if (found == 0) {
            fail("the plain search found nothing");
        }
        return elapsed;
    };
}

Spread time_plain_search(const ProgramFolder& folder, int repetitions) {
    return median_of_runs(repetitions, plain_search_run(folder));
}

namespace {

// The window over the folder's file, shown and painted newest first, for each run of `run`.
Run sorting_run(const ProgramFolder& folder,
                const std::function<double(HistoryWindow& window, QHeaderView& header)>& run) {
    const auto shown = shown_history(folder);
    // `run` is copied into the closure because the reference passed in may be a temporary lambda
    // that dies when sorting_run returns.
    return [&folder, shown, run] {
        HistoryWindow& window = shown->window;
        QHeaderView& header = *history_list(window).horizontalHeader();
        window.sort_records(0, true);
        drain_events();
        const double ms = run(window, header);
        if (window.records().row_count() != static_cast<int>(folder.records())) {
            fail("sorting lost rows");
        }
        return ms;
    };
}

// The header's indicator set as a click on the title's header sets it.
void click_title(QHeaderView& header) {
    // From title ascending a click gives descending; from any other state, another column or
    // descending, it gives ascending. So the first click after the reset sorts ascending and a
    // second reverses it.
    const Qt::SortOrder next =
        header.sortIndicatorSection() == title_column && header.sortIndicatorOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
    header.setSortIndicator(title_column, next);
}

} // namespace

Run history_sort_run(const ProgramFolder& folder) {
    return sorting_run(folder, [](HistoryWindow& window, QHeaderView& header) {
        return until_painted(window, [&] { click_title(header); });
    });
}

Spread time_history_sort(const ProgramFolder& folder, int repetitions) {
    return median_of_runs(repetitions, history_sort_run(folder));
}

Run history_reverse_run(const ProgramFolder& folder) {
    return sorting_run(folder, [](HistoryWindow& window, QHeaderView& header) {
        // The first click happens outside the time, so that only the reversing click is timed.
        click_title(header);
        drain_events();
        const double ms = until_painted(window, [&] { click_title(header); });
        if (header.sortIndicatorOrder() != Qt::DescendingOrder) {
            fail("the second click did not reverse the order");
        }
        return ms;
    });
}

Spread time_history_reverse(const ProgramFolder& folder, int repetitions) {
    return median_of_runs(repetitions, history_reverse_run(folder));
}

} // namespace lorvane::bench

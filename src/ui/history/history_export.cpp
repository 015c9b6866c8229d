// "导出历史记录...": the rows on show as a CSV file that spreadsheet programs open with the Chinese
// intact.

#include "ui/history/history_window.h"

#include "text/gbk.h"
#include "ui/kit/check_list.h"
#include "ui/kit/message_box.h"
#include "ui/kit/widget_text.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

#include <string>
#include <string_view>

using namespace Qt::Literals::StringLiterals;

namespace lorvane {

namespace {

// A spreadsheet program takes a file without a byte order mark for the system's code page.
constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

// One field: quoted when it holds a comma, a quote or a line break, its quotes doubled. A page title
// chose its own text: one that begins like a formula gets a "'" in front, so a spreadsheet shows it
// instead of computing it.
void append_field(std::string& out, std::string_view utf8) {
    const bool formula = !utf8.empty() && std::string_view("=+-@\t\r").find(utf8.front()) != std::string_view::npos;
    const bool quoted = formula || utf8.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) {
        out += '"';
    }
    if (formula) {
        out += '\'';
    }
    for (const char c : utf8) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    if (quoted) {
        out += '"';
    }
}

} // namespace

void HistoryWindow::choose_export_file() {
    const QString path = QFileDialog::getSaveFileName(this, u"导出历史记录"_s, QDir::homePath() + u"/浏览历史记录.csv"_s,
                                                      u"CSV 文件 (*.csv)"_s);
    if (path.isEmpty()) {
        return;
    }
    const QString target = QFileInfo(path).suffix().isEmpty() ? path + u".csv"_s : path;
    if (!export_shown_records(target)) {
        MessageBox::information(gbk("导出失败,无法写入所选文件!"));
        return;
    }
    MessageBox::information(gbk("已导出 ") + format_integer(model_->row_count()) + gbk(" 条记录。"));
}

bool HistoryWindow::export_shown_records(const QString& path) {
    std::string csv(utf8_bom);
    const auto end_line = [&csv](std::string& line) {
        line.pop_back(); // the comma after the last field
        csv += line;
        csv += "\r\n";
        line.clear();
    };
    std::string line;
    for (const CheckListColumn& column : model_->columns()) {
        append_field(line, gbk_to_utf8(column.title));
        line += ',';
    }
    end_line(line);
    const int columns = static_cast<int>(model_->columns().size());
    for (int row = 0; row < model_->row_count(); ++row) {
        for (int column = 0; column < columns; ++column) {
            append_field(line, gbk_to_utf8(model_->cell(row, column)));
            line += ',';
        }
        end_line(line);
    }
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(csv.data(), static_cast<qint64>(csv.size())) == static_cast<qint64>(csv.size()) &&
           file.commit();
}

} // namespace lorvane

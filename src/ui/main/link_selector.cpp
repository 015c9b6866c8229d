// The link selector 组合框1: filled from the keys of "可选组合链接", its selection remembered as an
// index in "组合框配置".

#include "ui/main/main_window.h"

#include "store/data_file.h"
#include "store/snapshot.h"
#include "ui/kit/look.h"
#include "ui/kit/widget_text.h"
#include "ui/main/address_pickup.h"
#include "ui/main/selector_box.h"

#include <QByteArray>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>

namespace lorvane {

namespace {

constexpr int hint_pixel_size = 9;

} // namespace

void MainWindow::prepare_main_window() {
    services_.data.make_folder();
    const DataSnapshot data = DataSnapshot::load(services_.data);
    if (section_present(data.text(), link_section())) {
        fill_link_selector(data);
    }
    restore_link_selection(data);
    address_pickup->read_option(data);
    show_first_start_hint();
    show_announcement();
}

void MainWindow::refresh_link_selector() {
    const DataSnapshot data = DataSnapshot::load(services_.data);
    fill_link_selector(data);
    restore_link_selection(data);
}

void MainWindow::set_pasted_address(const QString& address) {
    address_edit->setPlainText(address);
}

void MainWindow::fill_link_selector(const DataSnapshot& data) {
    const TextList names = data.list_section_keys(section_header(link_section()));
    QStringList items;
    items.reserve(static_cast<qsizetype>(names.size()));
    for (const Text& name : names) {
        items.append(to_qstring(name));
    }
    link_selector->clear();
    link_selector->addItems(items);
    // Each item keeps its key's bytes, so a name that is not valid GBK still finds its entry.
    for (int i = 0; i < link_selector->count(); ++i) {
        link_selector->setItemData(i, QByteArray::fromStdString(names[static_cast<std::size_t>(i)]), selector_name_role);
    }
    // Filling an empty box makes the toolkit select the first item; the selector starts with none.
    link_selector->setCurrentIndex(-1);
    show_first_start_hint();
    show_site_results(data);
}

void MainWindow::show_first_start_hint() {
    // A grey hint in the empty field, never a value: it shows only while no link is stored. At the
    // program's 12 pixels the hint is wider than the field, so the field's font is 9 pixels while it
    // shows.
    QLineEdit& field = *link_selector->lineEdit();
    const bool without_links = link_selector->count() == 0;
    field.setPlaceholderText(without_links ? first_start_hint() : QString());
    QFont font = link_selector->font();
    if (without_links) {
        font.setPixelSize(hint_pixel_size);
    }
    field.setFont(font);
}

void MainWindow::restore_link_selection(const DataSnapshot& data) {
    const Text stored = data.read_entry(selector_section(), selector_key());
    link_selector->setCurrentIndex(static_cast<int>(shown_selector_index(stored, link_selector->count())));
}

Text MainWindow::chosen_link_name() const {
    const int index = link_selector->currentIndex();
    if (index < 0) {
        return {};
    }
    return link_selector->itemData(index, selector_name_role).toByteArray().toStdString();
}

void MainWindow::save_link_selection() {
    services_.data.write_entry(selector_section(), selector_key(), format_integer(link_selector->currentIndex()));
}

} // namespace lorvane

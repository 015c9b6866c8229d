// Adding a link: the display name in 编辑框1 and the address in 编辑框2 become an entry of
// "可选组合链接". Both are checked against the stored links first, and the user is asked before a
// name or an address that a stored link has already is stored.

#include "ui/links/link_manager.h"

#include "store/data_file.h"
#include "store/link_check.h"
#include "store/link_exchange.h"
#include "store/profile.h"
#include "store/snapshot.h"
#include "text/gbk.h"
#include "ui/kit/message_box.h"
#include "ui/kit/widget_text.h"
#include "ui/links/add_notice.h"

#include <QLineEdit>
#include <QTimer>

#include <algorithm>

namespace lorvane {

namespace {

// Case counts: "HTTP://" is no web address to this program.
bool has_web_scheme(const Text& address) {
    return address.starts_with("http://") || address.starts_with("https://");
}

bool has_line_break(const Text& text) {
    return holds_any_byte(text, "\r\n");
}

// The file holds a name only as a key: a name it cannot hold would be cut at its "=", split over two
// lines, or read back as a section header.
bool is_storable_name(const Text& name) {
    return profile::is_valid_key(name);
}

void inform(const char* utf8) {
    MessageBox::information(gbk(utf8));
}

// True when a stored link has this name by the file's own rules: without regard to ASCII case and to
// blanks at its ends. Storing it would replace that link.
bool names_stored_link(const std::vector<CombinationLink>& stored, const Text& name) {
    return std::any_of(stored.begin(), stored.end(),
                       [&name](const CombinationLink& link) { return profile::same_name(link.name, name); });
}

// True when a stored link has this very address (blanks at its ends aside, as the file reads values).
bool is_stored_address(const std::vector<CombinationLink>& stored, const Text& address) {
    const std::string_view wanted = trim_blanks(address);
    return std::any_of(stored.begin(), stored.end(),
                       [wanted](const CombinationLink& link) { return link.address == wanted; });
}

// The checks in the order the program has always made them, with the two checks of what the file
// cannot hold right after the empty boxes. "添加" tests the beginning of the address before asking
// about a duplicate address; "连续添加" asks first and stores a duplicate whatever its beginning.
// Only real duplicates are asked about: a name some stored link has by the file's rules, an address
// some stored link has. A name or address that merely stands somewhere in the file (inside a history
// title, or as the beginning of a longer address) is new. True when the link is to be stored.
bool accept_link(const Text& name, const Text& address, const DataSnapshot& data, bool close_after) {
    const std::vector<CombinationLink> stored = stored_links(profile::Document(data.text()));
    const bool name_exists = names_stored_link(stored, name);
    const bool address_exists = is_stored_address(stored, address);
    const bool name_blank = trim_blanks(name).empty();
    if (!name_blank && !address.empty() && is_storable_name(name) && !has_line_break(address) && !address_exists &&
        !name_exists && has_web_scheme(address)) {
        return true;
    }
    if (name_blank) {
        inform("显示名称不能为空!");
        return false;
    }
    if (address.empty()) {
        inform("链接地址不能为空!");
        return false;
    }
    if (!is_storable_name(name)) {
        inform("显示名称不能以[开头,也不能包含=或换行!");
        return false;
    }
    if (has_line_break(address)) {
        inform("链接地址不能包含换行!");
        return false;
    }
    if (name_exists) {
        // The beginning of the address is not examined on this path.
        return MessageBox::question(gbk("显示名称已存在!是否替换链接内容?"));
    }
    if (close_after && !has_web_scheme(address)) {
        inform("链接地址必须是以http://或https://开头的网址内容!");
        return false;
    }
    if (address_exists) {
        return MessageBox::question(gbk("已存在相同链接地址,是否重复增加?"));
    }
    inform("链接地址必须是以http://或https://开头的网址内容!");
    return false;
}

} // namespace

void LinkManagerWindow::add_link(bool close_after) {
    // Exactly as typed: neither box is trimmed.
    const Text name = from_qstring(name_edit->text());
    const Text address = from_qstring(address_edit->text());
    if (!accept_link(name, address, DataSnapshot::load(services_.data), close_after)) {
        return;
    }
    if (!store_link(name, address)) {
        return;
    }
    if (close_after) {
        // The manager closes once this handler has returned, as a close from code always does.
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

bool LinkManagerWindow::store_link(const Text& name, const Text& address) {
    // A name given another address loses the result of checking the old one.
    if (!write_link(services_.data, name, address)) {
        report_save_failure();
        return false;
    }
    const DataSnapshot data = DataSnapshot::load(services_.data);
    relist_links(data);
    fill_link_list(data);
    // Clicks in the manager are handled during this wait; only the main window stays blocked.
    show_add_notice(*this);
    emit linksChanged();
    return true;
}

void LinkManagerWindow::report_save_failure() {
    inform("保存失败,请检查Data文件夹下的URL.ini是否可写!");
}

} // namespace lorvane

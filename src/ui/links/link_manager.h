#pragma once

// The link manager "添加可选链接": the stored combination links in a list with check boxes, two edit
// boxes to add one, and the buttons that add and remove them. It announces every change of the stored
// links (linksChanged), so that whoever shows them can show them again. Each control's object name is
// the name the program has always given it (编辑框1, 超级列表框1, ...).

#include "text/text.h"
#include "ui/kit/services.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace lorvane {

class CheckListModel;
class DataSnapshot;

class LinkManagerWindow : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinkManagerWindow)

public:
    // Builds the controls and runs prepare_link_manager(), so the list is filled before it is shown.
    // The window is a dialog of `owner`.
    LinkManagerWindow(Services services, QWidget& owner);
    ~LinkManagerWindow() override;

    // The creation handler: lists the links when the file has a link section with entries.
    void prepare_link_manager();

    // Rebuilds the rows from listed_names() and the values in the data file; each row keeps its key.
    void fill_link_list(const DataSnapshot& data);

    // The keys of "可选组合链接" as the manager last listed them.
    const TextList& listed_names() const { return link_names_; }

    // A left click anywhere in the list: the first selected row's name and address into the edit
    // boxes, both emptied when no row is selected.
    void copy_row_to_edit_boxes();

    // "添加" (close_after) and "连续添加": checks the two edit boxes against the data file, asks where
    // the name or address exists already, stores the link and confirms it with the add notice.
    void add_link(bool close_after);

    // "删除选中" and "全部清空": ask first, then remove the ticked links or every link.
    void remove_ticked_links();
    void remove_all_links();

    CheckListModel& list_model() const { return *model_; }

signals:
    // The stored links changed (added or removed), or a change was tried and failed.
    void linksChanged();

private:
    void set_up_controls();
    void set_tab_order();
    // Store: writes the link, relists it and confirms it; true when it reached the file.
    bool store_link(const Text& name, const Text& address);
    // The box that tells a write to the data file failed.
    static void report_save_failure();
    // The listing follows the file after a change.
    void relist_links(const DataSnapshot& data);

    const Services services_;
    TextList link_names_;

    QLabel* const name_label;
    QLineEdit* const name_edit;
    QLabel* const address_label;
    QLineEdit* const address_edit;
    QPushButton* const add_button;
    QPushButton* const add_more_button;
    QPushButton* const remove_ticked_button;
    QPushButton* const remove_all_button;
    QTableView* const link_list;
    CheckListModel* const model_;
};

} // namespace lorvane

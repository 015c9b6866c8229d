/*
 * Shows a modal one-field text dialog over its owner and hands back the typed text as GBK, or
 * nothing when the dialog is dismissed.
 */
#include "ui/links/address_prompt.h"

#include "ui/kit/widget_text.h"

#include <QInputDialog>

namespace lorvane {

std::optional<Text> ask_for_address(QWidget& owner, const QString& name, const QString& title, const QString& label) {
    QInputDialog dialog(&owner);
    dialog.setObjectName(name);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::TextInput);
    // Only Accepted counts, so Esc or closing the window gives nothing, while accepting an empty
    // field still returns a value.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return from_qstring(dialog.textValue());
}

} // namespace lorvane

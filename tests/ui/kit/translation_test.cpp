// Qt's own texts in Chinese once the program's look is applied: the standard buttons of a message
// box, the file dialog (Qt's own, not the desktop's), and an edit box's context menu.

#include "ui/kit/look.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList sorted(QStringList texts) {
    texts.sort();
    return texts;
}

} // namespace

class TranslationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { lorvane::apply_program_look(); }

    void messageBox_standardButtons_areChinese();
    void fileDialog_labelsButtonsAndQuestion_areChinese();
    void editBox_contextMenu_isChinese();
    // Last: the others see only what apply_program_look() loaded.
    void toolkitTranslation_loadedAgain_isInstalledOnce();
};

void TranslationTest::toolkitTranslation_loadedAgain_isInstalledOnce() {
    QVERIFY(lorvane::load_toolkit_translation());
    QVERIFY(lorvane::load_toolkit_translation());
    QCOMPARE(qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

void TranslationTest::messageBox_standardButtons_areChinese() {
    QMessageBox box(QMessageBox::Question, u"标题"_s, u"正文"_s,
                    QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No | QMessageBox::Save);
    QStringList texts;
    for (QAbstractButton* button : box.buttons()) {
        texts << button->text();
    }
    QCOMPARE(sorted(texts), sorted({u"确定"_s, u"取消"_s, u"是(&Y)"_s, u"否(&N)"_s, u"保存"_s}));
}

void TranslationTest::fileDialog_labelsButtonsAndQuestion_areChinese() {
    QFileDialog dialog(nullptr, u"导出链接"_s);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QCOMPARE(dialog.findChild<QLabel*>(u"lookInLabel"_s)->text(), u"查找范围："_s);
    QCOMPARE(dialog.findChild<QLabel*>(u"fileNameLabel"_s)->text(), u"文件名称(&N)："_s);
    QStringList buttons;
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        buttons << button->text();
    }
    QCOMPARE(sorted(buttons), sorted({u"保存(&S)"_s, u"取消"_s}));
    // What the dialog asks before it writes over a file.
    QCOMPARE(QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(u"out.json"_s),
             u"out.json 已存在。\n您想要替换它吗？"_s);
}

void TranslationTest::editBox_contextMenu_isChinese() {
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts << action->text().section(u'\t', 0, 0); // without the shortcut after the tab
        }
    }
    QCOMPARE(texts, (QStringList{u"撤消(&U)"_s, u"重做(&R)"_s, u"剪切(&T)"_s, u"复制(&C)"_s, u"粘贴(&P)"_s, u"删除"_s,
                                 u"全选"_s}));
}

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"
